// Compiled without TESU_HAVE_JNI_H: Tesu_Jni.h declares the JNI itself here.
#include "Tesu_Jni.h"
#include "jni_layout.h"

#if defined(_JAVASOFT_JNI_H_)
#error "this source must see the library's own declarations"
#endif

std::vector<std::size_t> ownJniLayout() {
    return TESU_JNI_LAYOUT;
}
