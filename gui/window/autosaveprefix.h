#pragma once

#include <QString>
#include <QValidator>

// The autosave file name is "<directory>/<prefix><time>.vdf": a prefix that
// holds a path separator, or is "..", would put the file somewhere other than
// the chosen directory. Both separators are refused so a settings file moved
// between systems cannot smuggle one in either.
bool isAutoSavePrefixAllowed(const QString& prefix);

class AutoSavePrefixValidator : public QValidator {
    Q_OBJECT

public:
    explicit AutoSavePrefixValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};
