#include "platform/qt/x11/XcbClipboard.h"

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
    : TDeliveredClipboard(std::move(changed), nullptr)
{
    FWatcher = std::make_unique<TXcbClipboardWatcher>(std::move(connection), xfixesFirstEvent, ownConnection, options,
                                                      [this](TClipResult result) { Publish(std::move(result)); });
}

TXcbClipboard::~TXcbClipboard()
{
    // Joined before the base goes, which takes any queued delivery with it.
    FWatcher.reset();
}

} // namespace quillbox::qt
