// A translator that passes every text through unchanged and notes it under
// its context, so a test sees which texts a form or dialog hands to
// translation.
#pragma once

#include <QString>
#include <QTranslator>

#include <map>
#include <set>
#include <string>

class RecordingTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        sources[context].insert(QString::fromUtf8(sourceText));
        return QString();
    }
    bool isEmpty() const override { return false; }

    mutable std::map<std::string, std::set<QString>> sources;
};
