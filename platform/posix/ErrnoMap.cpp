/*
 * Translates errno values into Windows error codes and registry statuses, and raises EInOutError
 * from them. OsCodeFromErrno is the one table; RegStatusFromErrno and RaiseInOutError both go
 * through it, so a change here changes both what registry calls return and what exceptions carry.
 */
#include "platform/posix/ErrnoMap.h"

#include "classlib/Exceptions.h"
#include "platform/Registry.h"

#include <cerrno>

namespace quillbox::posix {

int OsCodeFromErrno(int err, TErrnoContext context)
{
    switch (err) {
    case ENOENT:
        // ENOENT is the only case that depends on context: opening a missing file gives
        // FileNotFound, while creating an entry under a missing directory gives PathNotFound.
        return context == TErrnoContext::Create ? oscode::PathNotFound : oscode::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return oscode::PathNotFound;
    case EMFILE:
    case ENFILE:
        return oscode::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return oscode::AccessDenied;
    case EBUSY:
    case ETXTBSY:
        return oscode::SharingViolation;
    case EEXIST:
        return oscode::AlreadyExists;
    case ENOSPC:
    case EDQUOT:
        return oscode::DiskFull;
    case EILSEQ:
        return oscode::InvalidName;
    case EINVAL:
        return oscode::InvalidParameter;
    case EFBIG:
        return 223; // ERROR_FILE_TOO_LARGE
    case ENOMEM:
        return 8; // ERROR_NOT_ENOUGH_MEMORY
    case EIO:
        return 1117; // ERROR_IO_DEVICE
    default:
        // Any errno not listed still maps to a code, a generic failure, so callers always get a
        // Windows code.
        return oscode::GenFailure;
    }
}

long RegStatusFromErrno(int err, TErrnoContext context)
{
    if (context == TErrnoContext::Lookup || OsCodeFromErrno(err, context) == oscode::AccessDenied)
        return regstatus::AccessDenied;
    return regstatus::WriteFault;
}

void RaiseInOutError(int err, TErrnoContext context)
{
    throw EInOutError(OsCodeFromErrno(err, context));
}

} // namespace quillbox::posix
