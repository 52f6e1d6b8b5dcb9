#include "SharedBuffer.h"

#include <algorithm>
#include <cstring>

#include <QString>

#include "Product.h"

TSharedBufferList* SharedBufferList = nullptr;

int TSharedBufferList::IndexOf(const std::string& key) const {
    const QString wanted = QString::fromUtf8(key.data(), qsizetype(key.size()));
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& k = entries_[i].first;
        if (QString::fromUtf8(k.data(), qsizetype(k.size())).compare(wanted, Qt::CaseInsensitive) ==
            0)
            return int(i);
    }
    return -1;
}

bool CreateSharedBuffer(const std::string& key, std::int32_t size) {
    if (size <= 0) return false;
    plat::HANDLE h = plat::CreateFileMapping(product::kMappingName, std::uint32_t(size));
    void* view = plat::MapViewOfFile(h);
    if (!view) {
        if (h) plat::CloseHandle(h);
        return false;
    }
    auto* ref = new TRef;
    ref->View = view;
    ref->MapHandle = h;
    ref->Size = size;
    ref->ViewSize = std::min<std::size_t>(std::size_t(size), plat::MappingSize(h));
    SharedBufferList->Append(key, ref);
    return true;
}

void ReadSharedBuffer(const std::string& key, std::string& text) {
    const int index = SharedBufferList->IndexOf(key);
    if (index < 0) return;
    const TRef* ref = SharedBufferList->RefAt(index);
    const auto* bytes = static_cast<const char*>(ref->View);
    // The byte at offset 0 belongs to the client and is never read.
    if (ref->ViewSize <= 1) {
        text.clear();
        return;
    }
    const std::size_t limit = ref->ViewSize - 1;
    const void* zero = std::memchr(bytes + 1, 0, limit);
    const std::size_t length =
        zero ? std::size_t(static_cast<const char*>(zero) - (bytes + 1)) : limit;
    text.assign(bytes + 1, length);
}

void FreeSharedBuffer(const std::string& key) {
    const int index = SharedBufferList->IndexOf(key);
    if (index < 0) return;
    TRef* ref = SharedBufferList->RefAt(index);
    plat::UnmapViewOfFile(ref->View);
    plat::CloseHandle(ref->MapHandle);
    delete ref;
    SharedBufferList->Delete(index);
}
