#include "ui/main_wnd.h"

#include "app/process_helpers.h"
#include "engine/player_controller.h"
#include "engine/playback_state.h"
#include "engine/seek_request.h"
#include "platform/com_initialisation.h"
#include "platform/command_line.h"
#include "platform/file_services.h"
#include "platform/posted_messages.h"
#include "platform/text_encoding.h"
#include "platform/window_placement.h"
#include "platform/window_registry.h"
#include "platform/window_stacking.h"
#include "platform/window_visibility.h"
#include "toolkit/label.h"
#include "toolkit/option.h"
#include "toolkit/slider.h"
#include "toolkit/tab_layout.h"
#include "ui/clock_text.h"
#include "ui/media_area.h"
#include "ui/medio_end_shade_wnd.h"
#include "ui/uf_video.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <climits>
#include <cmath>

namespace movira {

namespace {

// A player report handed to the window thread: wParam its kind, lParam its time in milliseconds.
// Posting keeps the reports in the order they were made.
constexpr platform::MessageId WM_POSITION_REPORT = platform::WM_APP + 68;

constexpr std::uint32_t VideoWindowStyle =
    toolkit::WS_CHILD | toolkit::WS_VISIBLE | toolkit::WS_CLIPSIBLINGS | toolkit::WS_CLIPCHILDREN;
constexpr std::uint32_t VideoWindowExStyle = toolkit::WS_EX_APPWINDOW | toolkit::WS_EX_STATICEDGE;
constexpr std::uint32_t OverlayStyle = toolkit::WS_POPUPWINDOW | toolkit::WS_VISIBLE | toolkit::WS_CLIPSIBLINGS |
                                       toolkit::WS_CLIPCHILDREN | toolkit::WS_DLGFRAME;

void initialiseMediaLibraryOnce()
{
    // Codec and format registration is automatic in the installed FFmpeg; networking is not.
    static const bool initialised = [] {
        avformat_network_init();
        return true;
    }();
    (void)initialised;
}

std::string utf8(std::u16string_view text)
{
    return platform::utf16ToUtf8(text);
}

int toInt32(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

// The total shown for a length: the nearest whole second, at least one (a sound under a second).
std::int32_t totalSeconds(std::int64_t milliseconds)
{
    return std::max(1, toInt32((milliseconds + 500) / 1000));
}

constexpr const char* UnknownClock = "--:--:--";

}  // namespace

CMainWnd::CMainWnd(platform::WindowHandle hostWindow, std::u16string playerImageName)
    : CXMLWnd("preview.xml"), hostWindow_(hostWindow), playerImageName_(std::move(playerImageName))
{
    initialiseMediaLibraryOnce();
    platform::coInitialize();
}

CMainWnd::~CMainWnd()
{
    platform::setWindowEnabled(hostWindow_, true);
    // Closed without closePreview (the system close command): no engine thread may outlive the
    // video window it draws into.
    stopPlayer();
    videoWindow_.reset();
    endOverlay_.reset();
    deletePreviewedFile();
    platform::coUninitialize();
    endProcessesByName(playerImageName_.c_str());
}

void CMainWnd::initWindow()
{
    // The toolkit's windows have neither a sizing frame nor a maximise box: the fixed size the
    // layout gives is all there is to take away.
    centerWindow();
    findControls();
    audioSlid_->setMaxValue(PlayerController::VolumeMax);
    audioSlid_->setValue(PlayerController::VolumeMax);
    createVideoWindow();
    selectFilePage(FilePage::Loading);
    readLaunchParameters(platform::commandLine(), request_);
    reportWindow_ = handle();
    platform::postMessage(hostWindow_, WM_PLAYER_READY, std::intptr_t(handle()), 0);
    fillLabels();
    // In front of the host, without staying above other windows.
    platform::setTopmost(handle(), true);
    platform::setTopmost(handle(), false);
}

void CMainWnd::findControls()
{
    msgIcon_ = findControl("MsgIcon");
    msgFileInfo_ = find<toolkit::Label>("MsgFileInfo");
    pageTab_ = find<toolkit::TabLayout>("pageTab");
    fileTab_ = find<toolkit::TabLayout>("fileTab");
    offsetLabel_ = find<toolkit::Label>("OffsetLabel");
    dataViewLabel_ = find<toolkit::Label>("DataViewLabel");
    textLabel_ = find<toolkit::Label>("TextLabel");
    fileInfoLabel_ = find<toolkit::Label>("FileInfoLabel");
    medioLayout_ = findControl("medioLayout");
    medioSetHor_ = findControl("medioSetHor");
    medioRecLayout_ = findControl("MedioRecLayout");
    playPauseOpt_ = find<toolkit::Option>("playPauseOpt");
    playSeek_ = find<toolkit::Slider>("playSeek");
    timeLab_ = find<toolkit::Label>("timeLab");
    audioSlid_ = find<toolkit::Slider>("audioSlid");
}

void CMainWnd::createVideoWindow()
{
    videoWindow_ = std::make_unique<UFVideo>();
    videoWindow_->create(handle(), "", VideoWindowStyle, VideoWindowExStyle);
    showVideoWindow(false);
}

void CMainWnd::showVideoWindow(bool show)
{
    if (videoWindow_ && platform::isWindow(videoWindow_->handle()))
        videoWindow_->showWindow(show);
}

void CMainWnd::fillLabels()
{
    if (msgIcon_)
        msgIcon_->setBkImage(utf8(request_.file_icon_));
    if (msgFileInfo_)
        msgFileInfo_->setText(utf8(request_.title_text_));
    offsetLabel_->setText(utf8(request_.offset_));
    dataViewLabel_->setText(utf8(request_.data_));
    textLabel_->setText(utf8(request_.text_));
    fileInfoLabel_->setText(utf8(request_.file_info_));
}

void CMainWnd::selectViewTab(ViewTab tab)
{
    pageTab_->selectItem(int(tab));
    bool preview = tab == ViewTab::Preview;
    if (player_ && fileTab_->currentIndex() == int(FilePage::Media))
        showVideoWindow(preview);
    if (endOverlay_)
        endOverlay_->showWindow(preview);
}

void CMainWnd::selectFilePage(FilePage page)
{
    fileTab_->selectItem(int(page));
}

bool CMainWnd::isPreviewTabShown() const
{
    return pageTab_->currentIndex() == int(ViewTab::Preview);
}

void CMainWnd::startPreview(bool audioDisplay)
{
    filePath_ = request_.file_path_name_;
    if (request_.file_alloc_size_ > MaxPreviewBytes) {
        selectFilePage(FilePage::TooLarge);
        return;
    }
    if (!openAndPlay(audioDisplay))
        selectFilePage(FilePage::Failed);
}

bool CMainWnd::openAndPlay(bool audioDisplay)
{
    if (filePath_.empty() || !platform::isRegularFile(utf8(filePath_)))
        return false;
    if (!player_) {
        player_ = std::make_unique<PlayerController>();
        player_->setOutputWindow(videoWindow_->handle());
        platform::WindowHandle video = videoWindow_->handle();
        player_->setWindowSizeQuery([video] {
            auto rect = platform::windowRect(video);
            return rect ? WindowSize{rect->width(), rect->height()} : WindowSize{};
        });
        player_->setPositionCallback(&CMainWnd::reportPosition, this);
    }
    int opened = player_->open(toAnsi(filePath_), audioDisplay ? DisplayMode::Waveform : DisplayMode::Automatic);
    // The controller answers a path it already tried at once with success, even when that open
    // failed and nothing can play; only an open file counts.
    if (opened == -1 || !player_->playback()) {
        showVideoWindow(false);
        return false;
    }
    selectFilePage(FilePage::Media);
    if (videoWindow_)
        platform::moveWindow(videoWindow_->handle(), toPixels(mediaArea().videoRect(), scale()));
    if (isPreviewTabShown())
        showVideoWindow(true);
    player_->resume();
    player_->setVolume(audioSlid_->value());
    return true;
}

MediaArea CMainWnd::mediaArea() const
{
    return {fileTab_->rect(), medioLayout_->padding(), medioSetHor_->fixedHeight(), medioRecLayout_->fixedHeight()};
}

void CMainWnd::placeVideoWindow()
{
    if (!endOverlay_)
        return;
    MediaArea area = mediaArea();
    if (videoWindow_)
        platform::moveWindow(videoWindow_->handle(), toPixels(area.videoRect(), scale()));
    auto window = platform::windowRect(handle());
    if (!window)
        return;
    // The skinned window has no frame: its client origin is its window origin.
    platform::moveWindow(endOverlay_->handle(), toPixels(area.overlayRect(), scale(), {window->left, window->top}));
}

void CMainWnd::closePreview(PreviewResult result)
{
    stopPlayer();
    deletePreviewedFile();
    if (platform::isWindow(handle()))
        platform::postMessage(handle(), platform::WM_CLOSE, int(result), 0);
    platform::postMessage(hostWindow_, WM_PLAYER_CLOSED, int(result), 0);
    endProcessesByName(playerImageName_.c_str());
}

void CMainWnd::stopPlayer()
{
    if (!player_)
        return;
    player_->stop();
    player_.reset();
}

void CMainWnd::deletePreviewedFile()
{
    if (!filePath_.empty() && platform::pathExists(utf8(filePath_)))
        deleteFileForcibly(filePath_);
}

void CMainWnd::reportPosition(void* window, PlayerReport kind, double position, double duration)
{
    auto* self = static_cast<CMainWnd*>(window);
    const double seconds = kind == PlayerReport::Opened ? duration : position;
    platform::postMessage(self->reportWindow_, WM_POSITION_REPORT, std::intptr_t(kind),
                          std::intptr_t(std::llround(seconds * 1000.0)));
}

void CMainWnd::onPlayerReport(PlayerReport kind, std::int64_t milliseconds)
{
    switch (kind) {
    case PlayerReport::Opened:
        return onOpened(milliseconds);
    case PlayerReport::Position:
        return showPosition(toInt32(milliseconds / 1000));
    case PlayerReport::Ended:
        return onEndReported(milliseconds);
    }
}

void CMainWnd::onOpened(std::int64_t durationMs)
{
    durationKnown_ = durationMs > 0;
    playSeek_->setMaxValue(durationKnown_ ? totalSeconds(durationMs) : 1);
    lastShownSecond_ = -1;
    showPosition(0);
}

void CMainWnd::showPosition(std::int32_t second)
{
    if (!durationKnown_ && second > playSeek_->maxValue())
        playSeek_->setMaxValue(second);
    if (second == lastShownSecond_)
        return;
    lastShownSecond_ = second;
    playSeek_->setValue(second);
    timeLab_->setText(formatClock(second) + "/" + (durationKnown_ ? formatClock(playSeek_->maxValue()) : UnknownClock));
}

// The end of playback, as the engine found it: the slider full and the end overlay shown.
void CMainWnd::onEndReported(std::int64_t endMs)
{
    if (!durationKnown_)
        playSeek_->setMaxValue(std::max(playSeek_->maxValue(), totalSeconds(endMs)));
    const std::int32_t end = playSeek_->maxValue();
    lastShownSecond_ = end;
    playSeek_->setValue(end);
    timeLab_->setText(formatClock(end) + "/" + formatClock(end));
    platform::postMessage(handle(), WM_PLAYBACK_ENDED, 0, 0);
}

void CMainWnd::onPlaybackEnded()
{
    if (!endOverlay_) {
        endOverlay_ = std::make_unique<CMedioEndShadeWnd>();
        endOverlay_->create(handle(), "", OverlayStyle, toolkit::WS_EX_TOOLWINDOW);
    }
    placeVideoWindow();
    endOverlay_->showWindow(isPreviewTabShown());
}

void CMainWnd::onReplay()
{
    if (player_ && player_->playback())
        player_->play();
}

void CMainWnd::onPlayPauseChanged()
{
    if (!player_)
        return;
    if (playPauseOpt_->isSelected())
        player_->pause();
    else if (player_->isPaused())
        player_->resume();
}

void CMainWnd::skip(double seconds)
{
    if (player_ && player_->playback() && player_->sync())
        seekRelative(*player_->playback(), *player_->sync(), seconds);
}

void CMainWnd::seekToSlider()
{
    int second = playSeek_->value();
    if (!player_ || !player_->playback())
        return;
    PlaybackState& playback = *player_->playback();
    if (durationKnown_)
        seekToSecond(playback, second);
    else
        seekToShare(playback, double(second) / std::max(1, playSeek_->maxValue()));
    // The reader had returned at the end of the file: it has to run again to carry out the seek.
    if (!playback.abortRequest && playback.ended)
        player_->play();
}

void CMainWnd::notify(const toolkit::Notification& notification)
{
    const toolkit::Control* sender = notification.sender;
    const std::string& name = sender ? sender->name() : std::string();
    if (notification.type == "selectchanged") {
        if (name == "PreviewBtn")
            return selectViewTab(ViewTab::Preview);
        if (name == "DataHeadBtn")
            return selectViewTab(ViewTab::DataView);
        if (name == "FileInfoBtn")
            return selectViewTab(ViewTab::FileInfo);
        if (sender == playPauseOpt_)
            return onPlayPauseChanged();
    } else if (notification.type == "valuechanged") {
        if (sender == playSeek_)
            return seekToSlider();
        if (sender == audioSlid_) {
            if (player_)
                player_->setVolume(audioSlid_->value());
            return;
        }
    }
    CXMLWnd::notify(notification);
}

void CMainWnd::onClick(const toolkit::Notification& notification)
{
    const std::string& name = notification.sender ? notification.sender->name() : std::string();
    if (name == "closebtn")
        closePreview(PreviewResult::Closed);
    else if (name == "recoverBtn")
        closePreview(PreviewResult::Recover);
    else if (name == "speedDown")
        skip(-SkipSeconds);
    else if (name == "speedUp")
        skip(SkipSeconds);
    else
        CXMLWnd::onClick(notification);
}

std::intptr_t CMainWnd::handleCustomMessage(platform::MessageId message, std::intptr_t wParam, std::intptr_t lParam,
                                            bool& handled)
{
    handled = true;
    switch (message) {
    case WM_PREVIEW_START:
        startPreview(wParam != 0);
        return 0;
    case WM_PLAYBACK_ENDED:
        onPlaybackEnded();
        return 0;
    case WM_REPLAY:
        onReplay();
        return 0;
    case WM_POSITION_REPORT:
        onPlayerReport(PlayerReport(wParam), std::int64_t(lParam));
        return 0;
    default:
        handled = false;
        return 0;
    }
}

std::intptr_t CMainWnd::handleMessage(platform::MessageId message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (message == toolkit::WM_PAINT) {
        std::intptr_t result = CXMLWnd::handleMessage(message, wParam, lParam);
        placeVideoWindow();
        return result;
    }
    if (message == toolkit::WM_WINDOWPOSCHANGED)
        placeVideoWindow();
    return CXMLWnd::handleMessage(message, wParam, lParam);
}

}  // namespace movira
