/* The Ogg Vorbis decoder's code (see vorbis.h), compiled once into the kit. It is someone else's
 * code, so the build compiles it without the kit's warnings. */
#define VELDO_VORBIS_IMPLEMENTATION
#include "vorbis.h"
