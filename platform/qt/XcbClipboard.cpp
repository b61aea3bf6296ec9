#include "platform/qt/XcbClipboard.h"

#include <QMetaObject>
#include <QObject>

#include <xcb/xfixes.h>

#include <cstdio>
#include <system_error>

namespace quillbox::qt {

std::unique_ptr<TXcbClipboard> TXcbClipboard::Create(std::function<void()> changed, xcb_connection_t* ownConnection,
                                                     TXcbTransfer::TOptions options)
{
    auto connection = TXcbConnection::Open();
    if (!connection)
        return nullptr;
    xcb_connection_t* c = connection->Get();
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes == nullptr || xfixes->present == 0)
        return nullptr;
    // A client must announce the XFixes version it speaks before any other XFixes request.
    const TXcbReply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    if (!version)
        return nullptr;
    try {
        return std::make_unique<TXcbClipboard>(std::move(connection), xfixes->first_event, std::move(changed),
                                               ownConnection, options);
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "quillbox: clipboard changes cannot be watched: %s\n", e.what());
        return nullptr;
    }
}

TXcbClipboard::TXcbClipboard(std::unique_ptr<TXcbConnection> connection, std::uint8_t xfixesFirstEvent,
                             std::function<void()> changed, xcb_connection_t* ownConnection,
                             TXcbTransfer::TOptions options)
    : FChanged(std::move(changed)), FContext(std::make_unique<QObject>())
{
    FWatcher = std::make_unique<TXcbClipboardWatcher>(std::move(connection), xfixesFirstEvent, ownConnection, options,
                                                      [this](TResult result) { Publish(std::move(result)); });
}

TXcbClipboard::~TXcbClipboard()
{
    // Joined before FContext goes, which takes any queued delivery with it.
    FWatcher.reset();
}

bool TXcbClipboard::HasText()
{
    // A marked copy has text, but it is not read: the caller asks DoNotRecord next and stops there.
    return FCurrent && FCurrent->Kind != TResult::TKind::NoText;
}

bool TXcbClipboard::DoNotRecord()
{
    return FCurrent && FCurrent->Kind == TResult::TKind::DoNotRecord;
}

std::string TXcbClipboard::GetText()
{
    if (!FCurrent || FCurrent->Kind != TResult::TKind::Text)
        return std::string();
    // Given once, and moved: a 100 MB clip is not held twice.
    std::string text = std::move(FCurrent->Text);
    FCurrent->Kind = TResult::TKind::NoText;
    return text;
}

void TXcbClipboard::Publish(TResult result)
{
    {
        const std::lock_guard lock(FLock);
        FPublished.push_back(std::move(result));
        if (std::exchange(FDeliveryQueued, true))
            return;
    }
    QMetaObject::invokeMethod(
        FContext.get(), [this] { Deliver(); }, Qt::QueuedConnection);
}

void TXcbClipboard::Deliver()
{
    // `changed` may run a nested event loop (a prompt) that delivers the next results from inside this
    // one; each is taken from the front and read inside its own `changed`, so the order holds.
    for (;;) {
        {
            const std::lock_guard lock(FLock);
            if (FPublished.empty()) {
                FDeliveryQueued = false;
                return;
            }
            FCurrent = std::move(FPublished.front());
            FPublished.pop_front();
        }
        try {
            if (FChanged)
                FChanged();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "quillbox: %s\n", e.what());
        } catch (...) {
            std::fputs("quillbox: an unknown error while handling a clipboard change\n", stderr);
        }
        FCurrent.reset();
    }
}

} // namespace quillbox::qt
