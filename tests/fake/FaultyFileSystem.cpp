/*
 * Each real clip file is wrapped so that the faults armed on TFaultyFileSystem fire on it; the
 * wrapper reads and clears the owner's fields through friendship. Each fault is cleared by
 * std::exchange as it fires, so it hits only the first call that reaches it. Calls with no armed
 * fault pass straight to the real file, and successful namings are counted on the owner.
 */
#include "fake/FaultyFileSystem.h"

#include "classlib/Exceptions.h"

#include <utility>

namespace quillbox::test {

class TFaultyClipFile final : public IClipFile
{
public:
    TFaultyClipFile(TFaultyFileSystem& owner, std::unique_ptr<IClipFile> real) : FOwner(owner), FReal(std::move(real))
    {
    }

    void Write(std::string_view bytes) override
    {
        if (FOwner.FWriteLimit) {
            // The limit is disarmed even when this write fits under it. For example, a limit of 4
            // with 10 bytes writes the first 4 bytes and then throws.
            const std::size_t limit = std::exchange(FOwner.FWriteLimit, std::nullopt).value();
            if (bytes.size() > limit) {
                FReal->Write(bytes.substr(0, limit));
                throw EInOutError(FOwner.FWriteCode);
            }
        }
        FReal->Write(bytes);
    }

    void Flush() override
    {
        if (const int code = std::exchange(FOwner.FFlushCode, 0))
            throw EInOutError(code);
        FReal->Flush();
    }

    bool NameAs(const std::string& path) override
    {
        BeforeName(path);
        if (!FReal->NameAs(path))
            return false;
        // The count goes up only when the real NameAs succeeded.
        ++FOwner.FNamed;
        return true;
    }

    void Replace(const std::string& path) override
    {
        BeforeName(path);
        FReal->Replace(path);
        ++FOwner.FNamed;
    }

private:
    void BeforeName(const std::string& path)
    {
        if (FOwner.BeforeName)
            std::exchange(FOwner.BeforeName, nullptr)(path);
    }

    TFaultyFileSystem& FOwner;
    std::unique_ptr<IClipFile> FReal;
};

void TFaultyFileSystem::CreateDirectory(const std::string& path)
{
    // An armed failure throws before the hook runs, so BeforeCreateDirectory stays armed for the
    // next call.
    if (const int code = std::exchange(FCreateDirectoryCode, 0))
        throw EInOutError(code);
    if (BeforeCreateDirectory)
        std::exchange(BeforeCreateDirectory, nullptr)(path);
    FReal.CreateDirectory(path);
}

std::unique_ptr<IClipFile> TFaultyFileSystem::CreateClipFile(const std::string& directory)
{
    return std::make_unique<TFaultyClipFile>(*this, FReal.CreateClipFile(directory));
}

} // namespace quillbox::test
