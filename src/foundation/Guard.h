#pragma once

// The interface boundary is public, so that components built on the mixins
// guard their operations the same way.
#include "zu/common/api/Guarded.h"
