// Precompiled for the test programs: the window set plus GoogleTest and QtTest.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "cmake/pch/widgets.h"
