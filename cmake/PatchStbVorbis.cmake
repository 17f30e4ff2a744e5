# Makes the kit's copy of Debian's stb_vorbis.h (libstb-dev) with two changes, for what hostile
# files made it do (found by tests/fuzz's sound_loader target):
# - The comment header is skipped instead of kept. stb_vorbis keeps the comments in lengths it
#   takes from the file unchecked, so a file can make it write outside its memory or read through
#   a null pointer; the kit never uses the comments, and skipping them reads no further than the
#   packet's end.
# - A codebook's number of values is worked out without turning an infinite power into an int,
#   which is undefined (and traps in WebAssembly).
# Fails when the header no longer holds the code it replaces, so that a newer stb_vorbis is looked
# at again rather than patched blindly.
#
# Included from the build with STB_VORBIS_IN and STB_VORBIS_OUT set, or run on its own:
#   cmake -DSTB_VORBIS_IN=/usr/include/stb/stb_vorbis.h -DSTB_VORBIS_OUT=out/stb_vorbis.h \
#         -P cmake/PatchStbVorbis.cmake
if(NOT STB_VORBIS_IN OR NOT STB_VORBIS_OUT)
  message(FATAL_ERROR "PatchStbVorbis.cmake needs STB_VORBIS_IN and STB_VORBIS_OUT")
endif()
file(READ "${STB_VORBIS_IN}" stb_vorbis_source)
set(stb_vorbis_comments [=[
   len = get32_packet(f);
   f->vendor = (char*)setup_malloc(f, sizeof(char) * (len+1));
   if (f->vendor == NULL)                           return error(f, VORBIS_outofmem);
   for(i=0; i < len; ++i) {
      f->vendor[i] = get8_packet(f);
   }
   f->vendor[len] = (char)'\0';
   //user comments
   f->comment_list_length = get32_packet(f);
   f->comment_list = NULL;
   if (f->comment_list_length > 0)
   {
      f->comment_list = (char**) setup_malloc(f, sizeof(char*) * (f->comment_list_length));
      if (f->comment_list == NULL)                  return error(f, VORBIS_outofmem);
   }

   for(i=0; i < f->comment_list_length; ++i) {
      len = get32_packet(f);
      f->comment_list[i] = (char*)setup_malloc(f, sizeof(char) * (len+1));
      if (f->comment_list[i] == NULL)               return error(f, VORBIS_outofmem);

      for(j=0; j < len; ++j) {
         f->comment_list[i][j] = get8_packet(f);
      }
      f->comment_list[i][len] = (char)'\0';
   }
]=])
set(stb_vorbis_skipped [=[
   // VELDO: the vendor and the comments are skipped, never kept, and never beyond the packet.
   {
      uint32 veldo_length = get32_packet(f), veldo_count, veldo_n, veldo_i;
      for(veldo_i=0; veldo_i < veldo_length && get8_packet(f) != EOP; ++veldo_i) {
      }
      f->comment_list_length = 0;
      f->comment_list = NULL;
      veldo_count = get32_packet(f);
      for(veldo_n=0; veldo_n < veldo_count && !(f->bytes_in_seg == 0 && f->last_seg); ++veldo_n) {
         veldo_length = get32_packet(f);
         for(veldo_i=0; veldo_i < veldo_length && get8_packet(f) != EOP; ++veldo_i) {
         }
      }
   }
]=])
set(stb_vorbis_lookup [=[
   if ((int) floor(pow((float) r+1, dim)) <= entries)   // (int) cast for MinGW warning;
      ++r;                                              // floor() to avoid _ftol() when non-CRT
   if (pow((float) r+1, dim) <= entries)
      return -1;
   if ((int) floor(pow((float) r, dim)) > entries)
      return -1;
]=])
set(stb_vorbis_lookup_in_range [=[
   // VELDO: compared as doubles; a power too large for an int is no longer made one.
   if (floor(pow((float) r+1, dim)) <= entries)
      ++r;
   if (pow((float) r+1, dim) <= entries)
      return -1;
   if (floor(pow((float) r, dim)) > entries)
      return -1;
]=])

foreach(change comments lookup)
  if(change STREQUAL comments)
    set(old "${stb_vorbis_comments}")
    set(new "${stb_vorbis_skipped}")
  else()
    set(old "${stb_vorbis_lookup}")
    set(new "${stb_vorbis_lookup_in_range}")
  endif()
  string(FIND "${stb_vorbis_source}" "${old}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "${STB_VORBIS_IN} does not hold the code that the kit replaces "
      "(${change}); see cmake/PatchStbVorbis.cmake")
  endif()
  string(REPLACE "${old}" "${new}" stb_vorbis_source "${stb_vorbis_source}")
endforeach()

# Written only when it changes, so that a new configuration rebuilds nothing.
set(stb_vorbis_old "")
if(EXISTS "${STB_VORBIS_OUT}")
  file(READ "${STB_VORBIS_OUT}" stb_vorbis_old)
endif()
if(NOT stb_vorbis_old STREQUAL stb_vorbis_source)
  file(WRITE "${STB_VORBIS_OUT}" "${stb_vorbis_source}")
endif()
