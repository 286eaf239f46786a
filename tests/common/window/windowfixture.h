#pragma once

#include <QApplication>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

#include "common/dialogscript.h"
#include "common/processrecorder.h"
#include "common/tempworld.h"
#include "platform/ui/richtextbox.h"
#include "platform/ui/statusbar.h"
#include "quorvane/mainwindow/frmquorvane.h"
#include "quorvane/support/state.h"

// The real main window, started on a temporary world: a network of one
// domain (CORP, holding this computer and two nodes), a drive C:, a data
// folder and an event log, scripted dialogs and recorded processes (batch
// runs of the shell pipe really run; openers and programs are only recorded).
class WindowTest : public ::testing::Test {
protected:
    WindowTest();
    // Builds the window and runs its start-up.
    void SetUp() override;

    modQuorvane::State& state() { return stateScope.get(); }
    QString history() const { return form->txtLog->text(); }
    QString status() const { return form->statusText(); }

    TempWorld world;
    modQuorvane::StateScope stateScope;
    DialogScript dialogs;
    ProcessRecorder processes;
    std::unique_ptr<frmQuorvane> form;
};

// Runs a function as soon as the event loop next turns: from inside a modal
// dialog's or popup menu's own loop, for instance.
void whenIdle(std::function<void()> action);
