#pragma once

#include "KeyboardLayout.h"

#include <gtest/gtest.h>

// The tables of a layout built from its names, as the tests compare them.
inline std::shared_ptr<const qova::KeyboardLayout> layoutNamed(const QString &layout)
{
    QString error;
    auto result
        = qova::KeyboardLayout::fromNames({QStringLiteral("evdev"), QStringLiteral("pc105"), layout, {}, {}}, &error);
    EXPECT_TRUE(result) << qPrintable(error);
    return result;
}
