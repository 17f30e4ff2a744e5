/* Debian's stb_vorbis (libstb-dev), the kit's Ogg Vorbis decoder. The kit compiles it itself
 * (vorbis.c), from the copy of its header that cmake/PatchStbVorbis.cmake makes safe with hostile
 * files, so that every platform decodes with the same code and the same floating-point settings;
 * and under its own names, so that a program linking the static kit may still link a stb_vorbis of
 * its own. Only the memory API is built. */
#ifndef VELDO_VORBIS_H
#define VELDO_VORBIS_H

#define STB_VORBIS_NO_STDIO 1
#define STB_VORBIS_NO_PUSHDATA_API 1

#define stb_vorbis_close veldo_stb_vorbis_close
#define stb_vorbis_decode_memory veldo_stb_vorbis_decode_memory
#define stb_vorbis_get_comment veldo_stb_vorbis_get_comment
#define stb_vorbis_get_error veldo_stb_vorbis_get_error
#define stb_vorbis_get_file_offset veldo_stb_vorbis_get_file_offset
#define stb_vorbis_get_frame_float veldo_stb_vorbis_get_frame_float
#define stb_vorbis_get_frame_short veldo_stb_vorbis_get_frame_short
#define stb_vorbis_get_frame_short_interleaved veldo_stb_vorbis_get_frame_short_interleaved
#define stb_vorbis_get_info veldo_stb_vorbis_get_info
#define stb_vorbis_get_sample_offset veldo_stb_vorbis_get_sample_offset
#define stb_vorbis_get_samples_float veldo_stb_vorbis_get_samples_float
#define stb_vorbis_get_samples_float_interleaved veldo_stb_vorbis_get_samples_float_interleaved
#define stb_vorbis_get_samples_short veldo_stb_vorbis_get_samples_short
#define stb_vorbis_get_samples_short_interleaved veldo_stb_vorbis_get_samples_short_interleaved
#define stb_vorbis_open_memory veldo_stb_vorbis_open_memory
#define stb_vorbis_seek veldo_stb_vorbis_seek
#define stb_vorbis_seek_frame veldo_stb_vorbis_seek_frame
#define stb_vorbis_seek_start veldo_stb_vorbis_seek_start
#define stb_vorbis_stream_length_in_samples veldo_stb_vorbis_stream_length_in_samples
#define stb_vorbis_stream_length_in_seconds veldo_stb_vorbis_stream_length_in_seconds

#ifndef VELDO_VORBIS_IMPLEMENTATION
#define STB_VORBIS_HEADER_ONLY
#endif
#include "stb_vorbis.h"

#endif
