// Test fixture for the program's dialogs: the window layer on Qt's offscreen
// platform with the program's resources, and the program-wide state as
// start-up leaves it before and after each test.
#pragma once

#include <gtest/gtest.h>

#include "link/test_program_state.h"
#include "platform/pm.h"
#include "resources/resources.h"

class ProgramDialogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        WinInitialize(0);
        WinSetProgramModule(&MivraResources());
    }
    void SetUp() override { ResetProgramState(); }
    void TearDown() override { ResetProgramState(); }
};
