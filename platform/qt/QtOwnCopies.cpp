#include "platform/qt/QtOwnCopies.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

namespace quillbox::qt {

TQtOwnCopies::TQtOwnCopies()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return;
    // Qt reports a change of its own clipboard at once, inside the copy (QClipboard::setMimeData).
    FConnection = QObject::connect(clipboard, &QClipboard::changed, [this, clipboard](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard || !clipboard->ownsClipboard())
            return;
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        if (data != nullptr && data->hasText())
            Copied(data->text().toStdString());
    });
}

TQtOwnCopies::~TQtOwnCopies()
{
    QObject::disconnect(FConnection);
}

void TQtOwnCopies::Copied(std::string text)
{
    Forget(TClock::now());
    // The clipboard gives the text up to its first zero byte.
    text.resize(std::min(text.size(), text.find('\0')));
    FCopies.push_back({std::move(text), TClock::now()});
    if (FCopies.size() > KMostKept)
        FCopies.pop_front();
}

bool TQtOwnCopies::TakeOwn(const std::string& text)
{
    Forget(TClock::now());
    const auto it =
        std::find_if(FCopies.begin(), FCopies.end(), [&text](const TCopy& copy) { return copy.Text == text; });
    if (it == FCopies.end())
        return false;
    // Selections come back in the order they were made: ours before this one are gone for good.
    FCopies.erase(FCopies.begin(), it + 1);
    return true;
}

void TQtOwnCopies::Forget(TClock::time_point now)
{
    while (!FCopies.empty() && now - FCopies.front().At > KKeptFor)
        FCopies.pop_front();
}

} // namespace quillbox::qt
