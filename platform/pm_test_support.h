// Shared by the window layer's tests: a fixture that brings the layer up and
// down around each test, and a record of what a test procedure received.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/pm.h"
#include "platform/pm_testing.h"

struct ReceivedMessage {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
};

// Messages that the test procedures received, oldest first.
inline std::vector<ReceivedMessage>& Received() {
    static std::vector<ReceivedMessage> messages;
    return messages;
}

inline std::vector<ULONG> ReceivedIds(ULONG msg) {
    std::vector<ULONG> ids;
    for (const auto& m : Received())
        if (m.msg == msg) ids.push_back(SHORT1FROMMP(m.mp1));
    return ids;
}

// (command, source) of every WM_COMMAND received.
inline std::vector<std::pair<USHORT, USHORT>> ReceivedCommands() {
    std::vector<std::pair<USHORT, USHORT>> commands;
    for (const auto& m : Received())
        if (m.msg == WM_COMMAND) commands.emplace_back(SHORT1FROMMP(m.mp1), SHORT1FROMMP(m.mp2));
    return commands;
}

class LayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Received().clear();
        hab = WinInitialize(0);
        hmq = WinCreateMsgQueue(hab, 0);
    }
    void TearDown() override {
        PmSetMessageBoxResponder(nullptr);
        PmSetFileDialogResponder(nullptr);
        PmSetDialogResponder(nullptr);
        PmClearMessageBoxCalls();
        WinSetProgramModule(nullptr);
        WinDestroyMsgQueue(hmq);
        WinTerminate(hab);
        Received().clear();
    }
    HAB hab = nullptr;
    HMQ hmq = nullptr;
};
