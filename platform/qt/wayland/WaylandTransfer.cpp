#include "platform/qt/wayland/WaylandTransfer.h"

#include "platform/qt/x11/XcbSelectionText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace quillbox::qt {

namespace {

// KDE's marker of a password manager's copy (KDE Klipper, "x-kde-passwordManagerHint"); only its
// value "secret" asks monitors not to record the copy. It is a word, so a short read is enough.
constexpr std::string_view KPasswordHint = "x-kde-passwordManagerHint";
constexpr std::size_t KMarkerLimit = 64;

// Text mime types, best first: the charset named, then the X11 names XWayland and many toolkits offer.
// STRING is ISO 8859-1 (ICCCM §2.6.2); a plain text/plain is taken as UTF-8, as toolkits write it.
constexpr std::array<std::string_view, 5> KTextTypes = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT",
                                                        "STRING"};

bool Offers(const IWaylandOffer& offer, std::string_view mimeType)
{
    const auto& types = offer.MimeTypes();
    return std::find(types.begin(), types.end(), mimeType) != types.end();
}

} // namespace

TWaylandTransfer::TWaylandTransfer(std::unique_ptr<IWaylandOffer> offer, TOptions options)
    : FOffer(std::move(offer)), FOptions(options), FStart(TClock::now()), FLastProgress(FStart)
{
    for (const std::string_view type : KTextTypes)
        if (Offers(*FOffer, type)) {
            FTextType = type;
            break;
        }
}

void TWaylandTransfer::Start()
{
    if (Offers(*FOffer, KPasswordHint)) {
        FPhase = TPhase::Marker;
        Ask(std::string(KPasswordHint));
    } else if (!FTextType.empty()) {
        FPhase = TPhase::Text;
        Ask(FTextType);
    } else {
        Finish(TResult::TKind::NoText);
    }
}

void TWaylandTransfer::Ask(const std::string& mimeType)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        Finish(TResult::TKind::NoText);
        return;
    }
    FPipe = posix::TUniqueFd(fds[0]);
    const posix::TUniqueFd writeEnd(fds[1]);
    // Only our end is non-blocking: the source gets the write end as it is, and many sources write in a
    // plain loop that gives up on EAGAIN.
    if (::fcntl(FPipe.Get(), F_SETFL, O_NONBLOCK) != 0) {
        Finish(TResult::TKind::NoText);
        return;
    }
    FData.clear();
    // libwayland duplicates the fd into the request, so ours closes now: the pipe then ends exactly when
    // the source closes its copy (https://wayland.freedesktop.org/docs/html/apb.html, "wl_closure").
    FOffer->Receive(mimeType, writeEnd.Get());
    FLastProgress = TClock::now();
}

void TWaylandTransfer::OnReadable()
{
    if (FPhase == TPhase::Ended)
        return;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(FPipe.Get(), buffer, sizeof buffer);
        if (got > 0) {
            FLastProgress = TClock::now();
            FData.append(buffer, static_cast<std::size_t>(got));
            if (FPhase == TPhase::Marker && FData.size() > KMarkerLimit) {
                OnEnd();
                return;
            }
            continue;
        }
        if (got == 0) {
            OnEnd();
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            Finish(TResult::TKind::NoText);
        return;
    }
}

void TWaylandTransfer::OnEnd()
{
    if (FPhase == TPhase::Marker) {
        if (FData == "secret") {
            Finish(TResult::TKind::DoNotRecord);
            return;
        }
        if (FTextType.empty()) {
            Finish(TResult::TKind::NoText);
            return;
        }
        FPhase = TPhase::Text;
        Ask(FTextType);
        return;
    }
    if (FData.empty() && FReplacedBySuccessor) {
        // A cancelled source's pipe closes unwritten; whether the copy was empty cannot be told.
        FReplaced = true;
        Finish(TResult::TKind::NoText);
        return;
    }
    // Cut before the move: GCC 12 at -O3 takes a moved-into string for uninitialised (-Wmaybe-uninitialized).
    FData.resize(std::min(FData.size(), FData.find('\0')));
    std::string text = std::move(FData);
    if (FTextType == "STRING")
        text = Latin1ToUtf8(text);
    Finish(TResult::TKind::Text, std::move(text));
}

void TWaylandTransfer::CheckTime(TClock::time_point now)
{
    if (FPhase != TPhase::Ended && now >= Deadline())
        Finish(TResult::TKind::NoText);
}

TWaylandTransfer::TClock::time_point TWaylandTransfer::Deadline() const
{
    return std::min(FLastProgress + FOptions.IdleTimeout, FStart + FOptions.TotalLimit);
}

void TWaylandTransfer::Finish(TResult::TKind kind, std::string text)
{
    FPhase = TPhase::Ended;
    FPipe = posix::TUniqueFd();
    FData.clear();
    FResult.Kind = kind;
    FResult.Text = std::move(text);
    // The offer is of no more use, and a source that is still writing sees its pipe break.
    FOffer.reset();
}

} // namespace quillbox::qt
