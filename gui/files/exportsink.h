#pragma once
// Buffered byte sink of the export writers: text and matrices are built in
// one large block and handed to the device in few big writes. The first
// failing write is remembered with the device's error text and everything
// after it is dropped, so a writer can carry on and ask once at the end.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <vector>

class QIODevice;

struct ExportResult
{
    bool ok = false;
    // The device's error text, or why the data set was refused; empty on
    // success.
    QString errorText;
};

class ExportSink
{
public:
    explicit ExportSink(QIODevice* device, std::size_t bufferBytes = std::size_t(1) << 20);
    ExportSink(const ExportSink&) = delete;
    ExportSink& operator=(const ExportSink&) = delete;

    // Room for `n` bytes; fill them and pass the end of what was filled to
    // commit(). Valid until the next call on the sink.
    char* reserve(std::size_t n);
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    void append(const char* data, std::size_t n);
    void append(const QByteArray& bytes) { append(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

    // Hands everything buffered to the device and reports the first failure.
    ExportResult finish();
    bool failed() const { return failed_; }
    std::size_t capacity() const { return buffer_.size(); }

private:
    void flush();
    void writeDirect(const char* data, std::size_t n);

    QIODevice* device_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    QString errorText_;
};
