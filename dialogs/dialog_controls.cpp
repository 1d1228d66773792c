/*
 * Wraps the Presentation Manager messages that fill, set and read spin buttons and sliders, each
 * control being found by its dialog and id. Nothing is stored here: the controls hold the values,
 * and a query returns what the control reports at that moment.
 */
#include "dialogs/dialog_controls.h"

#include <cstring>

#include "platform/pm_win.h"

namespace {

constexpr USHORT TickLength = 5;

}  // namespace

void SetSpinArray(HWND dialog, ULONG id, std::span<const char* const> items) {
    WinSendDlgItemMsg(dialog, id, SPBM_SETARRAY, MPFROMP(items.data()),
                      MPFROMLONG(static_cast<LONG>(items.size())));
}

void SetSpinLimits(HWND dialog, ULONG id, LONG upper, LONG lower) {
    WinSendDlgItemMsg(dialog, id, SPBM_SETLIMITS, MPFROMLONG(upper), MPFROMLONG(lower));
    // Sent after the limits, because the value has to lie within the range the control already
    // has.
    WinSendDlgItemMsg(dialog, id, SPBM_SETCURRENTVALUE, MPFROMLONG(lower), MPVOID);
}

std::string QuerySpinText(HWND dialog, ULONG id, USHORT bufferSize) {
    // Filled with zeros, so a query that writes nothing gives an empty string. The size counts the
    // terminator: 2 leaves room for one letter.
    std::string buffer(bufferSize, '\0');
    WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(buffer.data()),
                      MPFROM2SHORT(bufferSize, SPBQ_UPDATEIFVALID));
    buffer.resize(strnlen(buffer.data(), bufferSize));
    return buffer;
}

LONG QuerySpinNumber(HWND dialog, ULONG id) {
    LONG value = 0;
    // A buffer size of 0 asks for the number itself, written into the LONG, instead of text. If
    // nothing is written, the result is the 0 set above.
    WinSendDlgItemMsg(dialog, id, SPBM_QUERYVALUE, MPFROMP(&value),
                      MPFROM2SHORT(0, SPBQ_UPDATEIFVALID));
    return value;
}

void SetUpSliderScale(HWND dialog, ULONG id, std::span<const ScaleText> scale) {
    const HWND slider = WinWindowFromID(dialog, id);
    // SMA_SETALLTICKS takes the place of a tick number and sizes every tick in one message, while
    // each scale text needs a message of its own.
    WinSendMsg(slider, SLM_SETTICKSIZE, MPFROM2SHORT(SMA_SETALLTICKS, TickLength), MPVOID);
    for (const ScaleText& mark : scale)
        WinSendMsg(slider, SLM_SETSCALETEXT, MPFROMSHORT(mark.tick), MPFROMP(mark.text));
}

int QuerySliderPosition(HWND dialog, ULONG id) {
    // SMA_INCREMENTVALUE asks for the position in increments, not pixels. SetSliderPosition uses
    // the same unit, so a position read here can be set back unchanged.
    const MRESULT info =
        WinSendDlgItemMsg(dialog, id, SLM_QUERYSLIDERINFO,
                          MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE), MPVOID);
    return SHORT1FROMMR(info);
}

void SetSliderPosition(HWND dialog, ULONG id, int position) {
    WinSendDlgItemMsg(dialog, id, SLM_SETSLIDERINFO,
                      MPFROM2SHORT(SMA_SLIDERARMPOSITION, SMA_INCREMENTVALUE),
                      MPFROMLONG(position));
}
