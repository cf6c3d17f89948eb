#pragma once

#include <QDialog>
#include <QPen>
#include <QSize>
#include <QString>
#include <QStringList>

#include "ui_graphdialog.h"

class QDoubleValidator;
class QSettings;

// The plot's settings dialog. Its widgets are the state: every change of a
// widget goes out at once as one signal carrying the widget's whole group,
// so the plot never assembles partial state.
class GraphDialog : public QDialog {
    Q_OBJECT

public:
    explicit GraphDialog(QWidget* parent = nullptr);
    ~GraphDialog() override;

    void changeAll();
    void setRemPoints(int start, int end);
    void readSettings(QString fileName);
    void writeSettings(QString fileName);
    // The group into an open settings object, e.g. a data file's INI part.
    void writeSettings(QSettings& settings);
    // Whether the destructor writes the group into the settings file (on
    // until turned off). The window's close turns it off once its own write
    // has taken the group.
    void setWritesOnDestruction(bool on) { writesOnDestruction = on; }

public slots:
    void open() override;
    void setScales(double min_U, double max_U, double min_I, double max_I, double min_dI, double max_dI);

signals:
    void scalesChanged(double min_U, double max_U, double min_I, double max_I, double min_dI, double max_dI);
    void scalesTypeChanged(bool log_U, bool log_I, bool log_dI);
    void autoScalesChanged(char mode);
    void derMethodChanged(int method);
    void remPointsChanged(int start, int end);
    void gridEnChanged(bool xMaj, bool xMin, bool yMaj, bool yMin);
    void gridMaxIntChanged(int bottomMaj, int bottomMin, int leftMaj, int leftMin, int rightMaj, int rightMin);
    void plotLinesChanged(QPen& pen_I, int symbol_I, QSize size_I, bool fit_I, QPen& pen_dI, int symbol_dI,
                          QSize size_dI, bool fit_dI);
    void antialiasingChanged(bool on);

private slots:
    void changeScales();
    void changeScalesType();
    void changeAutoScale();
    void changeDerMethod();
    void changeRemPoints();
    void changeGridEn();
    void changeGridMaxInt();
    void changePlotLines();
    void changeAntialiasing();
    void setDefPlotLines();

private:
    void makeConnections();
    int checkedDerMethod() const;
    QStringList scaleTexts() const;
    // While scaling is fixed: limits that came with stored settings back
    // into the edits (min_U, max_U, min_I, max_I, min_dI, max_dI) and sent.
    void putStoredLimitsInForce(const QStringList& texts);

    Ui_GraphDialogClass ui;
    bool writesOnDestruction = true;
};
