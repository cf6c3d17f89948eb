// Reads what the controller logged to "veltor.log" since the watch began.
#ifndef TEST_LOGWATCH_H
#define TEST_LOGWATCH_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Remembers the log's length as a byte offset and rereads the whole file on each query, so later
// lines show up without a new watch.
class LogWatch {
public:
    LogWatch() { start_ = contents().size(); }

    std::string text() const
    {
        const std::string all = contents();
        // A file now shorter than the offset was started afresh, so all of it counts as new.
        return all.size() >= start_ ? all.substr(start_) : all;
    }
    // The message texts (after "file:line] "), one per line.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> result;
        std::istringstream in(text());
        std::string line;
        while (std::getline(in, line)) {
            // Cuts at the first "] " only, so a later one stays in the message.
            const auto mark = line.find("] ");
            result.push_back(mark == std::string::npos ? line : line.substr(mark + 2));
        }
        return result;
    }
    bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }
    void restart() { start_ = contents().size(); }

private:
    static std::string contents()
    {
        // Binary mode keeps offsets in plain bytes; a missing file reads as empty.
        std::ifstream in("veltor.log", std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::size_t start_ = 0;
};

#endif
