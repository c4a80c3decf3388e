#pragma once

#include "toolkit/window.h"

#include <array>
#include <string_view>

namespace movira {

// The controls of the preview window's layout "preview.xml" that the player looks up by name.
enum class PreviewControl : int {
    MsgIcon,
    MsgFileInfo,
    PageTab,
    FileTab,
    OffsetLabel,
    DataViewLabel,
    TextLabel,
    FileInfoLabel,
    MedioLayout,
    MedioSetHor,
    MedioRecLayout,
    FailCauseLabel,
    FailReasonsLabel,
    PreviewBtn,
    DataHeadBtn,
    FileInfoBtn,
    CloseBtn,
    RecoverBtn,
    PlayPauseOpt,
    SpeedDown,
    PlaySeek,
    SpeedUp,
    TimeLab,
    AudioOnOff,
    AudioSlid,
};

struct PreviewControlName {
    PreviewControl control;
    std::string_view name;
    // The shipped layout may leave it out; the window then does without it.
    bool optional = false;
};

// The one table of those names: the window's lookups, the binding of the controls' callbacks
// and the test that builds every layout all read it.
inline constexpr std::array PreviewControlNames{
    PreviewControlName{PreviewControl::MsgIcon, "MsgIcon", true},
    PreviewControlName{PreviewControl::MsgFileInfo, "MsgFileInfo", true},
    PreviewControlName{PreviewControl::PageTab, "pageTab"},
    PreviewControlName{PreviewControl::FileTab, "fileTab"},
    PreviewControlName{PreviewControl::OffsetLabel, "OffsetLabel"},
    PreviewControlName{PreviewControl::DataViewLabel, "DataViewLabel"},
    PreviewControlName{PreviewControl::TextLabel, "TextLabel"},
    PreviewControlName{PreviewControl::FileInfoLabel, "FileInfoLabel"},
    PreviewControlName{PreviewControl::MedioLayout, "medioLayout"},
    PreviewControlName{PreviewControl::MedioSetHor, "medioSetHor"},
    PreviewControlName{PreviewControl::MedioRecLayout, "MedioRecLayout"},
    PreviewControlName{PreviewControl::FailCauseLabel, "FailCauseLabel"},
    PreviewControlName{PreviewControl::FailReasonsLabel, "FailReasonsLabel"},
    PreviewControlName{PreviewControl::PreviewBtn, "PreviewBtn"},
    PreviewControlName{PreviewControl::DataHeadBtn, "DataHeadBtn"},
    PreviewControlName{PreviewControl::FileInfoBtn, "FileInfoBtn"},
    PreviewControlName{PreviewControl::CloseBtn, "closebtn"},
    PreviewControlName{PreviewControl::RecoverBtn, "recoverBtn"},
    PreviewControlName{PreviewControl::PlayPauseOpt, "playPauseOpt"},
    PreviewControlName{PreviewControl::SpeedDown, "speedDown"},
    PreviewControlName{PreviewControl::PlaySeek, "playSeek"},
    PreviewControlName{PreviewControl::SpeedUp, "speedUp"},
    PreviewControlName{PreviewControl::TimeLab, "timeLab"},
    PreviewControlName{PreviewControl::AudioOnOff, "audioOnOff"},
    PreviewControlName{PreviewControl::AudioSlid, "audioSlid"},
};

constexpr bool listsEachControlAtItsOwnPlace()
{
    for (std::size_t i = 0; i < PreviewControlNames.size(); ++i) {
        if (PreviewControlNames[i].control != PreviewControl(i))
            return false;
    }
    return true;
}
static_assert(listsEachControlAtItsOwnPlace() &&
                  PreviewControlNames.size() == std::size_t(PreviewControl::AudioSlid) + 1,
              "PreviewControlNames lists every PreviewControl in its order");

constexpr std::string_view nameOf(PreviewControl control)
{
    return PreviewControlNames[std::size_t(control)].name;
}

// The control of the preview window's layout, if it is there and of kind T.
template <typename T = toolkit::Control>
T* findPreviewControl(const toolkit::Window& window, PreviewControl control)
{
    return window.find<T>(nameOf(control));
}

}  // namespace movira
