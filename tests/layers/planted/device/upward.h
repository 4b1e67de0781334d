#include "device/math/vec3.h"
#include "shell/graphics_host.h"
