#pragma once
// The preferences' prefix field takes only what isAutoSavePrefixAllowed
// allows, so a typed or pasted separator never reaches the autosave name.

#include "autosaveprefix.h"

#include <QValidator>

class AutoSavePrefixValidator : public QValidator {
    Q_OBJECT

public:
    explicit AutoSavePrefixValidator(QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
};
