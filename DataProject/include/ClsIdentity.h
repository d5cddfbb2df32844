#pragma once
// Identity of the conversion library, in one place for every build of it: the COM identifiers that
// bind the converter to the library (they never change, because an update replaces Data.dll in place
// without registering it again), the type library version, and the version-block strings.
// Plain macros so that a resource script can include this file as well as C++.

#define KVO_LIBID_CLS_TEXT "{35408820-EC66-49D8-8700-57ED0114A435}"
#define KVO_CLSID_CLSCHG_TEXT "{312C5D71-5AE8-4F0A-994C-1E550C98B620}"
#define KVO_IID_CLSCHG_TEXT "{84C39F1A-C0CE-4994-8B91-306CFAF56C75}"

#define KVO_TYPELIB_NAME "Cls"
#define KVO_TYPELIB_MAJOR 3
#define KVO_TYPELIB_MINOR 0
#define KVO_TYPELIB_VERSION_TEXT "3.0"
#define KVO_TYPELIB_LCID 0
#define KVO_CLASS_NAME "clsChg"
#define KVO_CLASS_VERSION_TEXT "1.0"
#define KVO_INTERFACE_NAME "_clsChg"
#define KVO_INTERFACE_VERSION_TEXT "1.0"
#define KVO_THREADING_MODEL "Apartment"

// Version block: language 0x0804 (Chinese, PRC), code page 1200 (UTF-16).
#define KVO_DATA_VERSION_LANGUAGE 0x0804
#define KVO_DATA_VERSION_CODEPAGE 1200
#define KVO_DATA_FILE_VERSION 1, 0, 0, 0
#define KVO_DATA_PRODUCT_VERSION 1, 0, 0, 0
#define KVO_DATA_COMPANY_NAME "Quorlen"
#define KVO_DATA_PRODUCT_NAME "Quorlen Functions"
#define KVO_DATA_FILE_VERSION_TEXT "1.00"
#define KVO_DATA_PRODUCT_VERSION_TEXT "1.00"
#define KVO_DATA_INTERNAL_NAME "Tressin"
#define KVO_DATA_ORIGINAL_FILENAME "Tressin.dll"
// The module name the library carries inside (Windows export table, ELF SONAME); installed as Data.dll.
#define KVO_DATA_MODULE_NAME "Tressin.dll"
