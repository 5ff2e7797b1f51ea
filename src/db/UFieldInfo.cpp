#include "db/UFieldInfo.h"
