#pragma once

#include <QString>
#include <gtest/gtest.h>
#include <memory>

#include "common/dialogscript.h"
#include "common/tempworld.h"
#include "platform/ui/richtextbox.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/state.h"

// A support procedure's world: a temporary drive C:, network and data folder,
// the program-wide state, scripted dialogs and the real main window (not
// shown), whose history log, node tree and status bar the procedures use.
class SupportTest : public ::testing::Test {
protected:
    SupportTest() : form(std::make_unique<frmQuorvane>()) { form->setWindowTitle(QStringLiteral("Quorvane")); }

    modQuorvane::State& state() { return stateScope.get(); }
    QString history() const { return form->txtLog->text(); }
    QString status() const { return form->statusText(); }
    QString driveCFile(const QString& name) const { return world.driveC() + QLatin1Char('/') + name; }

    TempWorld world;
    modQuorvane::StateScope stateScope;
    DialogScript dialogs;
    std::unique_ptr<frmQuorvane> form;
};
