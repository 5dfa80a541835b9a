// The model's observable fields. The class itself is plain and lives with the platform core so that the
// engines can use it too; the app's headers keep including it from here.
#pragma once

#include "platform/core/observable.h"
