// Compiled with TESU_HAVE_JNI_H: Tesu_Jni.h is the JDK's jni.h here.
#include "Tesu_Jni.h"
#include "jni_layout.h"

#if !defined(_JAVASOFT_JNI_H_)
#error "this source must see the JDK's jni.h"
#endif

std::vector<std::size_t> jdkJniLayout() {
    return TESU_JNI_LAYOUT;
}
