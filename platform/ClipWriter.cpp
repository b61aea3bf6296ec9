#include "platform/ClipWriter.h"

namespace quillbox {

TWrittenClip WriteClip(IFileSystem& files, const std::string& directory, std::string_view bytes)
{
    TWrittenClip written;
    try {
        written.StampBefore = files.DirectoryStamp(directory);
        auto file = files.CreateClipFile(directory);
        written.StampAfter = files.DirectoryStamp(directory);
        file->Write(bytes);
        file->Flush();
        written.File = std::move(file);
    } catch (...) {
        written.Error = std::current_exception();
    }
    return written;
}

} // namespace quillbox
