#include "ui/main_wnd.h"

#include "app/process_helpers.h"
#include "app/single_instance_guard.h"
#include "engine/player/player_controller.h"
#include "engine/player/player_stop.h"
#include "engine/recovery/lost_index.h"
#include "platform/com_initialisation.h"
#include "platform/command_line.h"
#include "platform/file_services.h"
#include "platform/posted_messages.h"
#include "platform/text_encoding.h"
#include "platform/window_identity.h"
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
#include "ui/control_bar.h"
#include "ui/full_screen_view.h"
#include "ui/integrity_display.h"
#include "ui/integrity_text.h"
#include "ui/loading_ring.h"
#include "ui/medio_end_shade_wnd.h"
#include "ui/player_messages.h"
#include "ui/uf_video.h"

#include <cmath>
#include <filesystem>

namespace movira {

namespace {

constexpr std::uint32_t VideoWindowStyle = toolkit::WS_CHILD | toolkit::WS_VISIBLE;
// Shown only once it is in its place: mapped at the place it is made at, it would cover what lies
// there for a moment (the caption's close button, say) and take the clicks meant for it.
constexpr std::uint32_t OverlayStyle = toolkit::WS_POPUP;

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

// Once the close has begun, the window is hidden and waits only for the engine's stop: a start,
// a report or the end would show it (or its overlay) again or start a new preview, and a system
// command would show it again or close it without telling the host.
bool isDroppedWhileClosing(platform::MessageId message)
{
    switch (message) {
    case WM_PREVIEW_START:
    case WM_PLAYBACK_ENDED:
    case WM_REPLAY:
    case WM_POSITION_REPORT:
    case WM_OPEN_FINISHED:
    case WM_INTEGRITY_REPORT:
    case platform::WM_SYSCOMMAND:
        return true;
    default:
        return false;
    }
}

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
    bindControls();
    bar_ = std::make_unique<ControlBar>(*this, player_,
                                        ControlBar::WindowActions{[this] { startIntegrityCheck(); },
                                                                  [this] { hideEndOverlay(); },
                                                                  [this] { toggleFullScreen(); }});
    placement_ = std::make_unique<VideoPlacement>(*this, [this] {
        if (player_)
            player_->outputResized();
    });
    createVideoWindow();
    selectFilePage(FilePage::Loading);
    readLaunchParameters(platform::commandLine(), request_);
    nameWindow();
    setLostIndexReference(toAnsi(request_.reference_path_name_));
    reportWindow_ = handle();
    watchHost();
    platform::postMessage(hostWindow_, WM_PLAYER_READY, std::intptr_t(handle()), 0);
    fillLabels();
    failReasonsLabel_->setText(failureReasons(UnplayableCause::NoCause, fileBytes()));
    // In front of the host, without staying above other windows.
    platform::setTopmost(handle(), true);
    platform::setTopmost(handle(), false);
}

// A task list and the window manager's title show the file's title, as the title line does (or its
// name when the host gave no title); a second player finds the window by its role instead.
void CMainWnd::nameWindow()
{
    platform::setWindowRole(handle(), PreviewWindowRole);
    const std::u16string& title = request_.title_text_.empty() ? request_.file_name_ : request_.title_text_;
    if (!title.empty())
        platform::setWindowTitle(handle(), shown(title));
}

// When the host's process ends (or crashes) under the preview, nobody is left to decide about
// the file: the preview ends as on the system close command.
void CMainWnd::watchHost()
{
    if (hostWindow_ == platform::NoWindow)
        return;
    toolkit::EventLoop::instance().watchForeignWindow(hostWindow_, [window = handle()] {
        platform::postMessage(window, platform::WM_CLOSE, 0, 0);
    });
}

void CMainWnd::findControls()
{
    msgIcon_ = lookUp(PreviewControl::MsgIcon);
    msgFileInfo_ = lookUp<toolkit::Label>(PreviewControl::MsgFileInfo);
    pageTab_ = lookUp<toolkit::TabLayout>(PreviewControl::PageTab);
    fileTab_ = lookUp<toolkit::TabLayout>(PreviewControl::FileTab);
    offsetLabel_ = lookUp<toolkit::Label>(PreviewControl::OffsetLabel);
    dataViewLabel_ = lookUp<toolkit::Label>(PreviewControl::DataViewLabel);
    textLabel_ = lookUp<toolkit::Label>(PreviewControl::TextLabel);
    fileInfoLabel_ = lookUp<toolkit::Label>(PreviewControl::FileInfoLabel);
    medioSetHor_ = lookUp(PreviewControl::MedioSetHor);
    failCauseLabel_ = lookUp<toolkit::Label>(PreviewControl::FailCauseLabel);
    failReasonsLabel_ = lookUp<toolkit::Label>(PreviewControl::FailReasonsLabel);
    // The loading page's ring has no name: it is the one control of the page with a picture.
    if (auto* page = dynamic_cast<toolkit::Container*>(fileTab_->children()[int(FilePage::Loading)].get())) {
        for (const auto& control : page->children()) {
            if (!control->bkImage().isEmpty())
                loadingRingControl_ = control.get();
        }
    }
}

void CMainWnd::bindControls()
{
    const std::pair<PreviewControl, ViewTab> tabButtons[]{{PreviewControl::PreviewBtn, ViewTab::Preview},
                                                          {PreviewControl::DataHeadBtn, ViewTab::DataView},
                                                          {PreviewControl::FileInfoBtn, ViewTab::FileInfo}};
    for (auto [button, tab] : tabButtons)
        lookUp<toolkit::Option>(button)->onSelected = [this, tab](bool) { selectViewTab(tab); };
    lookUp(PreviewControl::CloseBtn)->onClick = [this] { closePreview(PreviewResult::Closed); };
    // Each page that can end the preview has its own recover button.
    for (toolkit::Control* recover : findAll(nameOf(PreviewControl::RecoverBtn)))
        recover->onClick = [this] { closePreview(PreviewResult::Recover); };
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
    videoWindow_->create(handle(), "", VideoWindowStyle, 0);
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

// The loading page's ring turns for as long as the page shows: while the host has not yet sent
// its start message, and while the file opens.
void CMainWnd::selectFilePage(FilePage page)
{
    fileTab_->selectItem(int(page));
    if (page != FilePage::Loading || !loadingRingControl_)
        loadingRing_.reset();
    else if (!loadingRing_)
        loadingRing_ = std::make_unique<LoadingRing>(*loadingRingControl_);
}

// The size the host declared, or the file's own when it declared none.
std::int64_t CMainWnd::fileBytes() const
{
    if (request_.file_alloc_size_ > 0)
        return request_.file_alloc_size_;
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(toAnsi(request_.file_path_name_), error);
    return error ? 0 : std::int64_t(bytes);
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
    integrity_ = std::make_unique<IntegrityDisplay>(IntegrityDisplay::Places{fileInfoLabel_, shown(request_.file_info_),
                                                                             &bar_->seekSlider(), failCauseLabel_,
                                                                             failReasonsLabel_, fileBytes()},
                                                    handle(), hostWindow_);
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
    bar_->showPlayState();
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
    placement_->placeVideo(placedWindows());
    if (isPreviewTabShown())
        showVideoWindow(true);
    bar_->startPlayback();
    return true;
}

VideoPlacement::Placed CMainWnd::placedWindows() const
{
    return {videoWindow_.get(), endOverlay_.get(), fullScreen_.get()};
}

void CMainWnd::placeVideoWindow()
{
    if (fullScreen_)
        fullScreen_->placeBar();
    placement_->placeAll(placedWindows());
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
        return bar_->onOpened(milliseconds);
    case PlayerReport::Position:
        // Pictures that never come (video that does not decode beside sound that plays) hold the
        // integrity check back a second at most.
        if (milliseconds >= 1000)
            startIntegrityCheck();
        return bar_->onPositionReported(milliseconds);
    case PlayerReport::Ended:
        startIntegrityCheck();
        return bar_->onEndReported(milliseconds);
    case PlayerReport::FirstPicture:
        return startIntegrityCheck();
    }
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
    bar_->playbackEnded();
}

void CMainWnd::hideEndOverlay()
{
    if (endOverlay_)
        endOverlay_->showWindow(false);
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
    return bar_->onKey(key);
}

std::optional<std::intptr_t> CMainWnd::handleCustomMessage(platform::MessageId message, std::intptr_t wParam,
                                                           std::intptr_t lParam)
{
    if (message == WM_PLAYER_STOPPED) {
        finishClosing(PreviewResult(wParam));
        return 0;
    }
    if (playerStop_ && isDroppedWhileClosing(message))
        return 0;
    switch (message) {
    case WM_PREVIEW_START:
        startPreview(wParam != 0);
        return 0;
    case WM_PLAYBACK_ENDED:
        onPlaybackEnded();
        return 0;
    case WM_REPLAY:
        bar_->replay();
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
        return std::nullopt;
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
