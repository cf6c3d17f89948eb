#pragma once

class Ui_MainWinClass;

// The reduced bottom frame's copies ("_2") of the main controls: the voltage
// and delay boxes, the samples per step, the sweep average and the flux
// constant. One table of pairs serves the connections, the silent copies of
// a restore and the lock of the sweep's copies during a scan.
namespace mirrorpairs {

// Each side of every pair follows the other. Each side copies the other's
// current value rather than the one the signal carried: a slot that ran
// earlier on the same change (a refused sweep falling back) may already
// have replaced it. A flux constant copy follows only a different text, so
// the field being typed in keeps its cursor.
void keepEqual(Ui_MainWinClass& ui);

// Every copy takes its main control's value without a signal.
void copyAll(Ui_MainWinClass& ui);

// The copies of the sweep boxes (start voltages, grid 2's end and step)
// take their main boxes' values without a signal.
void copySweep(Ui_MainWinClass& ui);

// The copies of the sweep boxes are locked while a scan runs.
void setSweepCopiesEnabled(Ui_MainWinClass& ui, bool enabled);

} // namespace mirrorpairs
