// Test fixture for the program's dialogs: the window layer on Qt's offscreen
// platform with the program's resources, and a link of the test's own that
// the dialogs are given.
#pragma once

#include <gtest/gtest.h>

#include "link/controller_link.h"
#include "link/fresh_program_folder.h"
#include "platform/pm.h"
#include "resources/resources.h"

class ProgramDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WinInitialize(0);
        WinSetProgramModule(&MivraResources());
    }
    ControllerLink link;
};
