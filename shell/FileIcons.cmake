# File-type icons for the archive list, with the image list they are kept in.
add_library(corvex_fileicons STATIC
  mFileIcons.cpp mFileIcons.h mFileIconsInternal.h
  cImageList.cpp cImageList.h
  StdPicture.cpp StdPicture.h)
target_link_libraries(corvex_fileicons PUBLIC corvex_common corvex_shellinfo Qt6::Gui)
