#pragma once

#include <string>
#include <vector>

namespace quillbox::qt {

// One offer of a Wayland selection as a data-control client sees it: the mime types its source
// announced, and a way to ask the source for its data in one of them. Whichever protocol brought the
// offer, it is destroyed with this object.
class IWaylandOffer
{
public:
    IWaylandOffer() = default;
    IWaylandOffer(const IWaylandOffer&) = delete;
    IWaylandOffer& operator=(const IWaylandOffer&) = delete;
    virtual ~IWaylandOffer() = default;

    virtual const std::vector<std::string>& MimeTypes() const = 0;

    // Asks the source to write the data in `mimeType` to `fd` and close it. The caller keeps its own
    // copy of `fd` and closes it once the request has been flushed to the compositor.
    virtual void Receive(const std::string& mimeType, int fd) = 0;
};

} // namespace quillbox::qt
