// The ion flux density in the results box and the flux-ion constant that
// the plot computes it with.
#include "mainwin.h"

#include "fluxconstantvalidator.h"
#include "windowtexts.h"
#include "traceplotter.h"

void MainWin::setIonFluxDensity(double value) { ui.ionFluxEdit->setText(windowtexts::fluxDensity(value)); }

void MainWin::setFluxIonConstant()
{
    FluxConstantValidator* const validator = fluxConstantValidator;
    QLineEdit* const fields[] = {ui.fluxIonConstant, ui.fluxIonConstant_2};
    const QString text = ui.fluxIonConstant->text();
    if (const std::optional<double> value = validator->constantOf(text)) {
        validator->setTextInForce(text);
        // The modified flag now marks only typing that has not yet given a
        // constant the plot uses.
        for (QLineEdit* field : fields)
            field->setModified(false);
        tracePlotter->setFluxIonConstant(*value);
        return;
    }
    // Typing passes through texts that are no number yet (empty, a lone
    // exponent sign, an exponent still growing past the range): they leave
    // the plot's constant as it is, and the field returns to the text in
    // force when the edit ends (the validator's fixup). A refused text that
    // no one typed goes back at once, so the field never shows a constant
    // the plot does not use.
    for (const QLineEdit* field : fields)
        if (field->isModified())
            return;
    if (validator->textInForce().isEmpty())
        validator->setTextInForce(QString::number(tracePlotter->fluxIonConstant(), 'g', 10));
    ui.fluxIonConstant->setText(validator->textInForce());
}
