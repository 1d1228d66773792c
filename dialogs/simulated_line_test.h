// Test fixture for the command dialogs: a ProgramDialogTest with a simulated
// controller on the serial line whose log tells which frames it received.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/program_dialog_test.h"
#include "link/exchange.h"
#include "link/port_open_text.h"
#include "link/serial_port.h"
#include "platform/pm.h"
#include "platform/pm_testing.h"
#include "settings/settings.h"
#include "tools/sim_process.h"

using Bytes = std::vector<Byte>;

class SimulatedLineTest : public ProgramDialogTest {
  protected:
    void SetUp() override {
        ProgramDialogTest::SetUp();
        ConnectSimulatedLine(link);
    }

    // Starts the simulated controller and opens `on`'s port on it.
    void ConnectSimulatedLine(ControllerLink& on) {
        using namespace std::chrono_literals;
        cp290sim::SimProcess::Options options;
        options.args = {"--no-pacing", "--line-delay", "0"};
        options.stateFile = true;
        options.logFile = true;
        sim = std::make_unique<cp290sim::SimProcess>(options);
        SetReadTimeout(on, 100ms);
        OpenPort(on, sim->path());
        ASSERT_TRUE(on.port.IsOpen()) << CannotOpenText(on.port);
    }

    // Every frame the controller received so far, sync bytes included, in order.
    std::vector<Bytes> FramesReceived() const {
        std::vector<Bytes> frames;
        std::istringstream log(sim->logText());
        std::string line;
        while (std::getline(log, line)) {
            const auto start = line.find(" frame ");
            const auto colon = line.find(": ", start);
            if (start == std::string::npos || colon == std::string::npos) continue;
            std::istringstream hex(line.substr(colon + 2));
            Bytes bytes;
            std::string pair;
            while (hex >> pair) bytes.push_back(static_cast<Byte>(std::stoul(pair, nullptr, 16)));
            frames.push_back(bytes);
        }
        return frames;
    }

    // A frame past its 16 sync bytes: the command byte and what follows.
    static Bytes AfterSync(const Bytes& frame) {
        if (frame.size() < 16) return frame;
        for (std::size_t i = 0; i < 16; ++i)
            if (frame[i] != 0xFF) return frame;  // keep it whole, so the mismatch shows
        return Bytes(frame.begin() + 16, frame.end());
    }

    static HWND Load(PFNWP proc, ULONG id, HWND owner = HWND_DESKTOP, void* params = nullptr) {
        return WinLoadDlg(HWND_DESKTOP, owner, proc, NULLHANDLE, id, params);
    }
    static void Press(HWND dialog, USHORT id) {
        WinSendMsg(dialog, WM_COMMAND, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, 0));
    }
    static void SetSpin(HWND dialog, ULONG id, LONG valueOrIndex) {
        WinSendDlgItemMsg(dialog, id, SPBM_SETCURRENTVALUE, MPFROMLONG(valueOrIndex), 0);
    }
    static std::string SpinText(HWND dialog, ULONG id, std::size_t room = 4096) {
        std::string text(room, '\0');
        WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(text.data()),
                          MPFROM2SHORT(static_cast<USHORT>(text.size()), SPBQ_UPDATEIFVALID));
        return text.c_str();
    }
    // Where `item` stands in a spin's list, as SetSpin takes it.
    static LONG ItemIndex(const std::vector<std::string>& items, std::string_view item) {
        return static_cast<LONG>(std::find(items.begin(), items.end(), item) - items.begin());
    }
    static LONG SpinNumber(HWND dialog, ULONG id) {
        LONG value = -1;
        WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(&value),
                          MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
        return value;
    }
    static void SetSlider(HWND dialog, ULONG id, LONG position) {
        WinSendDlgItemMsg(dialog, id, SLM_SETSLIDERINFO,
                          MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                          MPFROMLONG(position));
    }
    static LONG SliderPosition(HWND dialog, ULONG id) {
        return SHORT1FROMMR(
            WinSendDlgItemMsg(dialog, id, SLM_QUERYSLIDERINFO,
                              MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), 0));
    }
    static std::string ScaleText(HWND dialog, ULONG id, USHORT tick) {
        const MRESULT text =
            WinSendMsg(WinWindowFromID(dialog, id), SLM_QUERYSCALETEXT, MPFROMSHORT(tick), 0);
        return text == 0 ? std::string() : std::string(PVOIDFROMMP<const char>(text));
    }
    static LONG TickSize(HWND dialog, ULONG id, USHORT tick) {
        return LONGFROMMR(
            WinSendMsg(WinWindowFromID(dialog, id), SLM_QUERYTICKSIZE, MPFROMSHORT(tick), 0));
    }
    // The dismissal result, or -1 while the dialog is still open.
    static long Dismissed(HWND dialog) {
        ULONG result = 0;
        return PmDialogDismissed(dialog, &result) ? static_cast<long>(result) : -1;
    }

    std::unique_ptr<cp290sim::SimProcess> sim;
};
