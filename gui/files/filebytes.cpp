#include "filebytes.h"

#include <QFile>

#include <limits>

FileBytes::~FileBytes()
{
    if (map_ && mappedFile_)
        mappedFile_->unmap(map_);
}

bool FileBytes::load(QFile& file)
{
    size_ = file.size();
    if (size_ <= 0) {
        size_ = 0;
        return true;
    }
    map_ = file.map(0, size_);
    if (map_) {
        mappedFile_ = &file;
        data_ = reinterpret_cast<const char*>(map_);
        return true;
    }
    // Pipes and some file systems cannot be mapped; a byte array holds at
    // most 2 GiB.
    if (size_ > std::numeric_limits<int>::max() - 64) {
        errorText_ = file.errorString();
        return false;
    }
    copy_ = file.readAll();
    if (copy_.size() != size_) {
        errorText_ = file.errorString();
        return false;
    }
    data_ = copy_.constData();
    return true;
}
