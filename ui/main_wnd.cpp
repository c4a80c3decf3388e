#include "ui/main_wnd.h"

#include "app/process_helpers.h"
#include "engine/player/player_controller.h"
#include "engine/player/player_stop.h"
#include "engine/core/playback_state.h"
#include "platform/com_initialisation.h"
#include "platform/command_line.h"
#include "platform/file_services.h"
#include "platform/posted_messages.h"
#include "platform/text_encoding.h"
#include "platform/window_placement.h"
#include "platform/window_registry.h"
#include "platform/window_stacking.h"
#include "platform/window_visibility.h"
#include "toolkit/container.h"
#include "toolkit/event_loop.h"
#include "toolkit/label.h"
#include "toolkit/option.h"
#include "toolkit/slider.h"
#include "toolkit/tab_layout.h"
#include "ui/clock_text.h"
#include "ui/full_screen_view.h"
#include "ui/loading_ring.h"
#include "engine/recovery/lost_index.h"
#include "ui/integrity_display.h"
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
// The engine's open, running off the window thread, is over.
constexpr platform::MessageId WM_OPEN_FINISHED = platform::WM_APP + 70;
// The engine stopped on a thread of its own after the close: wParam the PreviewResult.
constexpr platform::MessageId WM_PLAYER_STOPPED = platform::WM_APP + 71;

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

// A text of the host's as the labels show it.
std::string shown(std::u16string_view text)
{
    return platform::utf16ToShownUtf8(text);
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
    // Closed without closePreview (the system close command, the host gone, a quit message or an
    // exception): the windows are gone and the file deleted before the host gets its input back,
    // so that the host never acts on a file that is still being previewed.
    closeWindows(0);
    deletePreviewedFile();
    platform::setWindowEnabled(hostWindow_, true);
    platform::coUninitialize();
    endProcessesByName(playerImageName_.c_str());
}

// The engine stops first: no engine thread may outlive the video window it draws into.
void CMainWnd::closeWindows(std::intptr_t closeCode)
{
    fullScreen_.reset();
    loadingRing_.reset();
    stopPlayer();
    integrity_.reset();
    videoWindow_.reset();
    endOverlay_.reset();
    if (handle() != platform::NoWindow)
        CXMLWnd::handleMessage(platform::WM_CLOSE, closeCode, 0);
}

void CMainWnd::initWindow()
{
    // The toolkit's windows have neither a sizing frame nor a maximise box: the fixed size the
    // layout gives is all there is to take away.
    centerWindow();
    findControls();
    audioSlid_->setMaxValue(PlayerController::VolumeMax);
    audioSlid_->setValue(PlayerController::VolumeMax);
    volumeBeforeMute_ = PlayerController::VolumeMax;
    describeBarControls();
    createVideoWindow();
    selectFilePage(FilePage::Loading);
    readLaunchParameters(platform::commandLine(), request_);
    setLostIndexReference(toAnsi(request_.reference_path_name_));
    reportWindow_ = handle();
    watchHost();
    platform::postMessage(hostWindow_, WM_PLAYER_READY, std::intptr_t(handle()), 0);
    fillLabels();
    // In front of the host, without staying above other windows.
    platform::setTopmost(handle(), true);
    platform::setTopmost(handle(), false);
}

// When the host's process ends (or crashes) under the preview, nobody is left to decide about
// the file: the preview ends as on the system close command.
void CMainWnd::watchHost()
{
    if (hostWindow_ == platform::NoWindow)
        return;
    toolkit::EventLoop::instance().watchForeignWindow(
        hostWindow_, [window = handle()] { platform::postMessage(window, platform::WM_CLOSE, 0, 0); });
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
    audioOnOff_ = findControl("audioOnOff");
    failCauseLabel_ = find<toolkit::Label>("FailCauseLabel");
    // The loading page's ring has no name: it is the one control of the page with a picture.
    if (auto* page = dynamic_cast<toolkit::Container*>(fileTab_->children()[int(FilePage::Loading)].get())) {
        for (const auto& control : page->children()) {
            if (!control->bkImage().isEmpty())
                loadingRingControl_ = control.get();
        }
    }
}

// The bar's tooltips name the keys that do the same; the seek slider's names the time under the
// pointer.
void CMainWnd::describeBarControls()
{
    playPauseOpt_->setTooltip("播放/暂停 (空格)");
    findControl("speedDown")->setTooltip("后退 30 秒 (Shift+←, PageDown)");
    findControl("speedUp")->setTooltip("前进 30 秒 (Shift+→, PageUp)");
    audioOnOff_->setClickable(true);
    audioOnOff_->setTooltip("静音 (M)");
    audioSlid_->setTooltip("音量 (↑ ↓)");
    playSeek_->setValueTooltip([](int second) { return formatClock(second); });
}

void CMainWnd::createVideoWindow()
{
    videoWindow_ = std::make_unique<UFVideo>();
    videoWindow_->setPictureRedraw([this] {
        if (player_)
            player_->redrawPicture();
    });
    videoWindow_->setPointerHandlers(
        [this] {
            if (fullScreen_)
                fullScreen_->pointerMoved();
        },
        [this] { toggleFullScreen(); });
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
        msgIcon_->setBkImage(shown(request_.file_icon_));
    if (msgFileInfo_)
        msgFileInfo_->setText(shown(request_.title_text_));
    offsetLabel_->setText(shown(request_.offset_));
    dataViewLabel_->setText(shown(request_.data_));
    textLabel_->setText(shown(request_.text_));
    fileInfoLabel_->setText(shown(request_.file_info_));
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
    loadingRing_.reset();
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
    if (!beginOpen(audioDisplay)) {
        selectFilePage(FilePage::Failed);
        startIntegrityCheck();
    }
}

void CMainWnd::startIntegrityCheck()
{
    // Once per preview: reports that arrive while the window closes start nothing again.
    if (integrityStarted_ || filePath_.empty() || !platform::pathExists(toAnsi(filePath_)))
        return;
    integrityStarted_ = true;
    integrity_ = std::make_unique<IntegrityDisplay>(
        IntegrityDisplay::Places{fileInfoLabel_, shown(request_.file_info_), playSeek_, failCauseLabel_}, handle(),
        hostWindow_);
    integrity_->start(toAnsi(filePath_));
}

bool CMainWnd::beginOpen(bool audioDisplay)
{
    if (filePath_.empty() || !platform::isRegularFile(toAnsi(filePath_)))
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
    // Probing a damaged file can take seconds: the window stays live meanwhile.
    platform::WindowHandle window = handle();
    player_->beginOpen(toAnsi(filePath_), audioDisplay ? DisplayMode::Waveform : DisplayMode::Automatic,
                       [window] { platform::postMessage(window, WM_OPEN_FINISHED, 0, 0); });
    if (fileTab_->currentIndex() == int(FilePage::Loading) && loadingRingControl_)
        loadingRing_ = std::make_unique<LoadingRing>(*loadingRingControl_);
    return true;
}

void CMainWnd::onOpenFinished()
{
    if (!player_)
        return;
    const int opened = player_->finishOpen();
    if (opened == 0)
        return;
    if (!play())
        selectFilePage(FilePage::Failed);
    showPlayState();
    // The integrity check decodes the file too: where pictures are shown it waits for the first,
    // so as not to take a core from decoding it.
    if (!player_->showsPictures())
        startIntegrityCheck();
}

bool CMainWnd::play()
{
    // The controller answers a path it already tried at once with success, even when that open
    // failed and nothing can play; only an open file counts.
    if (!player_->hasFile()) {
        showVideoWindow(false);
        return false;
    }
    selectFilePage(FilePage::Media);
    moveVideoWindow();
    if (isPreviewTabShown())
        showVideoWindow(true);
    ended_ = false;
    player_->resume();
    player_->setVolume(audioSlid_->value());
    return true;
}

bool CMainWnd::isPlaying() const
{
    return player_ && player_->hasFile() && !player_->isPaused() && !ended_;
}

// The button shows the picture of what a press does: play while nothing plays.
void CMainWnd::showPlayState()
{
    playPauseOpt_->setSelected(!isPlaying());
}

void CMainWnd::setVolume(int volume)
{
    audioSlid_->setValue(volume);
    if (player_)
        player_->setVolume(audioSlid_->value());
}

void CMainWnd::toggleMute()
{
    if (audioSlid_->value() > 0) {
        volumeBeforeMute_ = audioSlid_->value();
        setVolume(0);
    } else {
        setVolume(volumeBeforeMute_);
    }
}

MediaArea CMainWnd::mediaArea() const
{
    return {fileTab_->rect(), medioLayout_->padding(), medioSetHor_->fixedHeight(), medioRecLayout_->fixedHeight()};
}

toolkit::Rect CMainWnd::videoRect() const
{
    return fullScreen_ ? fullScreen_->videoRect() : mediaArea().videoRect();
}

toolkit::Rect CMainWnd::overlayRect() const
{
    return fullScreen_ ? fullScreen_->overlayRect() : mediaArea().overlayRect();
}

void CMainWnd::placeVideoWindow()
{
    if (fullScreen_)
        fullScreen_->placeBar();
    // Playing put the video in its place first.
    if (!toolkit::isEmpty(videoPixels_))
        moveVideoWindow();
    auto window = platform::windowRect(handle());
    if (!endOverlay_ || !window)
        return;
    // The skinned window has no frame: its client origin is its window origin.
    const platform::Rect overlay = toPixels(overlayRect(), scale(), {window->left, window->top});
    // Asked for as the user's own place, which a window manager keeps instead of placing the
    // overlay where it likes.
    platform::placeWindow(endOverlay_->handle(), {overlay.left, overlay.top});
    platform::moveWindow(endOverlay_->handle(), overlay);
}

void CMainWnd::moveVideoWindow()
{
    if (!videoWindow_)
        return;
    const toolkit::Rect pixels = toPixels(videoRect(), scale());
    if (pixels == videoPixels_)
        return;
    const bool resized = pixels.width() != videoPixels_.width() || pixels.height() != videoPixels_.height();
    videoPixels_ = pixels;
    platform::moveWindow(videoWindow_->handle(), pixels);
    if (resized && player_)
        player_->outputResized();
}

void CMainWnd::toggleFullScreen()
{
    if (fullScreen_) {
        fullScreen_.reset();
        placeVideoWindow();
        return;
    }
    if (!isPreviewTabShown() || fileTab_->currentIndex() != int(FilePage::Media) || !player_ || !player_->hasFile())
        return;
    fullScreen_ = std::make_unique<FullScreenView>(*this, *medioSetHor_, medioSetHor_->fixedHeight(),
                                                   [this] { placeVideoWindow(); });
    placeVideoWindow();
}

// The preview disappears at once. Joining the engine's threads can take longer than a window may
// stand frozen, so it runs on a thread of its own, and the close goes on when it is over.
void CMainWnd::closePreview(PreviewResult result)
{
    if (playerStop_)
        return;
    hidePreview();
    if (!player_)
        return finishClosing(result);
    const platform::WindowHandle window = handle();
    playerStop_ = std::make_unique<PlayerStop>(std::move(player_), [window, result] {
        platform::postMessage(window, WM_PLAYER_STOPPED, int(result), 0);
    });
}

void CMainWnd::hidePreview()
{
    loadingRing_.reset();
    if (endOverlay_)
        platform::hideWindow(endOverlay_->handle());
    platform::hideWindow(handle());
}

// The engine has closed the file: only now may it be deleted and the host be told.
void CMainWnd::finishClosing(PreviewResult result)
{
    playerStop_.reset();
    integrity_.reset();
    deletePreviewedFile();
    if (platform::isWindow(handle()))
        platform::postMessage(handle(), platform::WM_CLOSE, int(result), 0);
    platform::postMessage(hostWindow_, WM_PLAYER_CLOSED, int(result), 0);
    // The process ends below before the modal run could enable the host; a host that does not
    // enable itself again would stay locked.
    platform::setWindowEnabled(hostWindow_, true);
    endProcessesByName(playerImageName_.c_str());
}

void CMainWnd::stopPlayer()
{
    playerStop_.reset();
    if (!player_)
        return;
    player_->stop();
    player_.reset();
}

void CMainWnd::deletePreviewedFile()
{
    if (!filePath_.empty() && platform::pathExists(toAnsi(filePath_)))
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
        // Pictures that never come (video that does not decode beside sound that plays) hold the
        // integrity check back a second at most.
        if (milliseconds >= 1000)
            startIntegrityCheck();
        return showPosition(toInt32(milliseconds / 1000));
    case PlayerReport::Ended:
        startIntegrityCheck();
        return onEndReported(milliseconds);
    case PlayerReport::FirstPicture:
        return startIntegrityCheck();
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
        endOverlay_->create(handle(), "", OverlayStyle, toolkit::WS_EX_TOOLWINDOW | toolkit::WS_EX_NOACTIVATE);
        // It takes the size of the video area, or of the monitor in full screen, whatever its layout says.
        endOverlay_->liftSizeLimits(true);
    }
    placeVideoWindow();
    endOverlay_->showWindow(isPreviewTabShown());
    ended_ = true;
    showPlayState();
}

void CMainWnd::onReplay()
{
    if (!player_ || !player_->hasFile())
        return;
    ended_ = false;
    player_->play();
    showPlayState();
}

void CMainWnd::onPlayPauseChanged()
{
    if (!player_)
        return;
    if (playPauseOpt_->isSelected()) {
        player_->pause();
        startIntegrityCheck();
    } else if (player_->isPaused() || ended_) {
        hideEndOverlay();
        ended_ = false;
        player_->resume();
    }
    showPlayState();
}

void CMainWnd::hideEndOverlay()
{
    if (endOverlay_)
        endOverlay_->showWindow(false);
}

void CMainWnd::skip(double seconds)
{
    if (player_)
        player_->seekBy(seconds);
}

void CMainWnd::seekToSlider()
{
    seekTo(playSeek_->value());
}

void CMainWnd::seekTo(int second)
{
    if (!player_ || !player_->hasFile())
        return;
    player_->seekTo(second, playSeek_->maxValue());
    if (ended_) {
        hideEndOverlay();
        ended_ = false;
        showPlayState();
    }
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
        if (sender == audioSlid_)
            return setVolume(audioSlid_->value());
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
    else if (notification.sender == audioOnOff_)
        toggleMute();
    else
        CXMLWnd::onClick(notification);
}

bool CMainWnd::onKeyDown(const platform::KeyStroke& key)
{
    if (key.key == platform::VK_ESCAPE) {
        if (fullScreen_)
            toggleFullScreen();
        else
            closePreview(PreviewResult::Closed);
        return true;
    }
    // The playback keys act on what the preview tab shows.
    if (!isPreviewTabShown() || !player_ || !player_->hasFile())
        return false;
    return onPlaybackKey(key);
}

bool CMainWnd::onPlaybackKey(const platform::KeyStroke& key)
{
    const int volumeStep = PlayerController::VolumeMax / 10;
    switch (key.key) {
    case platform::VK_SPACE:
        togglePlayPause();
        return true;
    case platform::VK_LEFT:
        skip(key.shift ? -SkipSeconds : -ArrowSkipSeconds);
        return true;
    case platform::VK_RIGHT:
        skip(key.shift ? SkipSeconds : ArrowSkipSeconds);
        return true;
    case platform::VK_NEXT:
        skip(-SkipSeconds);
        return true;
    case platform::VK_PRIOR:
        skip(SkipSeconds);
        return true;
    case platform::VK_HOME:
        seekTo(0);
        return true;
    case platform::VK_UP:
        setVolume(std::min(audioSlid_->value() + volumeStep, PlayerController::VolumeMax));
        return true;
    case platform::VK_DOWN:
        setVolume(std::max(audioSlid_->value() - volumeStep, 0));
        return true;
    case 'M':
        toggleMute();
        return true;
    case 'F':
        toggleFullScreen();
        return true;
    default:
        return false;
    }
}

// As a click on the play/pause button.
void CMainWnd::togglePlayPause()
{
    playPauseOpt_->setSelected(!playPauseOpt_->isSelected());
    onPlayPauseChanged();
}

std::intptr_t CMainWnd::handleCustomMessage(platform::MessageId message, std::intptr_t wParam, std::intptr_t lParam,
                                            bool& handled)
{
    handled = true;
    // Closing, the preview shows nothing more.
    if (playerStop_ && message != WM_PLAYER_STOPPED)
        return 0;
    switch (message) {
    case WM_PLAYER_STOPPED:
        finishClosing(PreviewResult(wParam));
        return 0;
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
    case WM_OPEN_FINISHED:
        onOpenFinished();
        return 0;
    case WM_INTEGRITY_REPORT:
        if (integrity_)
            integrity_->update();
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
    if (message == toolkit::WM_MOUSEMOVE && fullScreen_)
        fullScreen_->pointerMoved();
    if (message == platform::WM_CLOSE) {
        closeWindows(wParam);
        return 0;
    }
    return CXMLWnd::handleMessage(message, wParam, lParam);
}

}  // namespace movira
