#include "gamekit/graph.h"
