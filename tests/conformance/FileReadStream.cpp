#include "FileReadStream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

CFileReadStream* CFileReadStream::Open(const std::string& path)
{
    return new CFileReadStream(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

CFileReadStream::~CFileReadStream()
{
    if (m_descriptor >= 0) ::close(m_descriptor);
}

HRESULT CFileReadStream::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISequentialStream) {
        *object = static_cast<ISequentialStream*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CFileReadStream::AddRef()
{
    return ++m_references;
}

ULONG CFileReadStream::Release()
{
    const ULONG count = --m_references;
    if (count == 0) delete this;
    return count;
}

HRESULT CFileReadStream::Read(void* buffer, ULONG size, ULONG* read)
{
    if (read) *read = 0;
    if (m_descriptor < 0) return E_FAIL;
    ssize_t count;
    do {
        count = ::read(m_descriptor, buffer, size);
    } while (count < 0 && errno == EINTR);
    if (count < 0) return E_FAIL;
    if (read) *read = static_cast<ULONG>(count);
    return count == 0 ? S_FALSE : S_OK;
}
