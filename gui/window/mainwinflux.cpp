// The ion flux density in the results box and the flux-ion constant that
// the plot computes it with.
#include "mainwin.h"

#include "infotexts.h"
#include "traceplotter.h"

void MainWin::setIonFluxDensity(double value) { ui.ionFluxEdit->setText(infotext::fluxDensity(value)); }

void MainWin::setFluxIonConstant()
{
    // A field in the middle of editing (empty, a lone exponent sign) leaves
    // the plot's constant as it is.
    bool ok = false;
    const double value = ui.fluxIonConstant->text().toDouble(&ok);
    if (ok)
        tracePlotter->setFluxIonConstant(value);
}
