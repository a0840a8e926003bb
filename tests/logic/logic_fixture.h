// The starting point of every logic test: the record as the viewer has it when its loop starts,
// and a clean stand-in record.
#pragma once

#include "app/app_state.h"
#include "glut_stand_in.h"

#include <gtest/gtest.h>

// The record with its static defaults and the viewer's camera and light, and no call recorded.
inline void resetViewer()
{
    app = AppState{};
    setViewerDefaults();
    resetStandIn();
}

// A copy of the record, every field.
inline AppState copyOf(const AppState& state)
{
    return state;
}

// Whether two records hold the same value in every field.
inline bool sameBytes(const AppState& a, const AppState& b)
{
    return a == b;
}

class LogicTest : public ::testing::Test {
protected:
    void SetUp() override { resetViewer(); }
};
