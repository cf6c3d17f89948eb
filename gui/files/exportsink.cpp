/*
 * Callers either fill memory from reserve and pass its end to commit, or hand finished bytes to
 * append. Both collect in buffer_ until flush passes them to writeDirect, the one place that
 * writes to the device. Nothing flushes on destruction, so finish has to be the last call.
 */
#include "exportsink.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

ExportSink::ExportSink(QIODevice* device, std::size_t bufferBytes)
    : device_(device), buffer_(std::max<std::size_t>(bufferBytes, 4096))
{
    // Starting out failed also keeps writeDirect from ever dereferencing the null device.
    if (!device_) {
        failed_ = true;
        errorText_ = QStringLiteral("No device to write to");
    }
}

char* ExportSink::reserve(std::size_t n)
{
    if (buffer_.size() - used_ < n) {
        flush();
        if (buffer_.size() < n)
            buffer_.resize(n);
    }
    return buffer_.data() + used_;
}

void ExportSink::append(const char* data, std::size_t n)
{
    // Large blocks go to the device as they are instead of through the
    // buffer.
    if (n >= buffer_.size() / 2) {
        // Bytes buffered earlier go out first, or the output would change order.
        flush();
        writeDirect(data, n);
        return;
    }
    char* p = reserve(n);
    std::memcpy(p, data, n);
    used_ += n;
}

void ExportSink::flush()
{
    writeDirect(buffer_.data(), used_);
    // Emptied even after a failure, so reserve keeps finding room.
    used_ = 0;
}

void ExportSink::writeDirect(const char* data, std::size_t n)
{
    while (n > 0 && !failed_) {
        const qint64 written = device_->write(data, static_cast<qint64>(n));
        if (written <= 0) {
            failed_ = true;
            errorText_ = device_->errorString();
            if (errorText_.isEmpty())
                errorText_ = QStringLiteral("Write failed");
            return;
        }
        data += written;
        n -= static_cast<std::size_t>(written);
    }
}

ExportResult ExportSink::finish()
{
    flush();
    ExportResult result;
    result.ok = !failed_;
    result.errorText = errorText_;
    return result;
}
