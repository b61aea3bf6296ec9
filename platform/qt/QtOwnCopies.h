#pragma once

#include <QMetaObject>

#include <chrono>
#include <deque>
#include <string>

namespace quillbox::qt {

// The texts this process put on the clipboard lately (a copy in one of its edit boxes), so that their
// selection, which a Wayland compositor announces like any other, is not saved as another program's
// copy. Each is recognised once, and only for a short while: another program's copy of the same text
// later on is saved as usual.
class TQtOwnCopies
{
public:
    static constexpr std::chrono::seconds KKeptFor{10};
    static constexpr std::size_t KMostKept = 16;

    // Watches the application's clipboard; made on the GUI thread after the application.
    TQtOwnCopies();
    TQtOwnCopies(const TQtOwnCopies&) = delete;
    TQtOwnCopies& operator=(const TQtOwnCopies&) = delete;
    ~TQtOwnCopies();

    // Our copy of `text` was put on the clipboard now.
    void Copied(std::string text);
    // Whether `text` is one of our copies not yet seen back; it is then forgotten.
    bool TakeOwn(const std::string& text);

private:
    using TClock = std::chrono::steady_clock;
    struct TCopy
    {
        std::string Text;
        TClock::time_point At;
    };
    void Forget(TClock::time_point now);

    std::deque<TCopy> FCopies;
    QMetaObject::Connection FConnection;
};

} // namespace quillbox::qt
