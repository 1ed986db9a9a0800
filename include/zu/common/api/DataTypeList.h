#pragma once

// The one list of data types. Every code-dependent table, enumerator, name
// and accessor of the library is generated from it, in code order.
//
//   X(Kind, Code, Enumerator, AccessorName, Element, ElementCount, ValueType...)
//
// Kind is Void, Scalar (codes 1 to 9), Pointer, Interface, Aggregate (fixed
// records), Array (string and numeric arrays, ElementCount 0 for "length") or
// None (a code without values in this version). ValueType comes last so that
// template arguments with commas pass through unchanged.
#define ZU_DATA_TYPES(X) \
    X(Void     , 0 , TYPE_VOID          , Void         , void                          , 0 , void) \
    X(Scalar   , 1 , TYPE_BOOL          , Bool         , bool                          , 1 , bool) \
    X(Scalar   , 2 , TYPE_CHAR          , Char         , char                          , 1 , char) \
    X(Scalar   , 3 , TYPE_INT32         , Int32        , std::int32_t                  , 1 , std::int32_t) \
    X(Scalar   , 4 , TYPE_UINT32        , UInt32       , std::uint32_t                 , 1 , std::uint32_t) \
    X(Scalar   , 5 , TYPE_INT64         , Int64        , std::int64_t                  , 1 , std::int64_t) \
    X(Scalar   , 6 , TYPE_UINT64        , UInt64       , std::uint64_t                 , 1 , std::uint64_t) \
    X(Scalar   , 7 , TYPE_FLOAT         , Float        , float                         , 1 , float) \
    X(Scalar   , 8 , TYPE_DOUBLE        , Double       , double                        , 1 , double) \
    X(Scalar   , 9 , TYPE_BYTE          , Byte         , unsigned char                 , 1 , unsigned char) \
    X(None     , 10, TYPE_ENUM          , Enum         , void                          , 0 , void) \
    X(Pointer  , 11, TYPE_POINTER       , Pointer      , void*                         , 1 , void*) \
    X(Interface, 12, TYPE_INTERFACE     , Interface    , ::zu::common::abi::IInterface*, 1 , ::zu::common::abi::IInterface*) \
    X(Aggregate, 13, TYPE_VEC2_FLOAT    , Vec2Float    , float                         , 2 , ::zu::common::Vector<float, 2>) \
    X(Aggregate, 14, TYPE_VEC3_FLOAT    , Vec3Float    , float                         , 3 , ::zu::common::Vector<float, 3>) \
    X(Aggregate, 15, TYPE_VEC4_FLOAT    , Vec4Float    , float                         , 4 , ::zu::common::Vector<float, 4>) \
    X(Aggregate, 16, TYPE_VEC2_DOUBLE   , Vec2Double   , double                        , 2 , ::zu::common::Vector<double, 2>) \
    X(Aggregate, 17, TYPE_VEC3_DOUBLE   , Vec3Double   , double                        , 3 , ::zu::common::Vector<double, 3>) \
    X(Aggregate, 18, TYPE_VEC4_DOUBLE   , Vec4Double   , double                        , 4 , ::zu::common::Vector<double, 4>) \
    X(Aggregate, 19, TYPE_VEC2_BOOL     , Vec2Bool     , bool                          , 2 , ::zu::common::Vector<bool, 2>) \
    X(Aggregate, 20, TYPE_VEC3_BOOL     , Vec3Bool     , bool                          , 3 , ::zu::common::Vector<bool, 3>) \
    X(Aggregate, 21, TYPE_VEC4_BOOL     , Vec4Bool     , bool                          , 4 , ::zu::common::Vector<bool, 4>) \
    X(Aggregate, 22, TYPE_VEC2_CHAR     , Vec2Char     , char                          , 2 , ::zu::common::Vector<char, 2>) \
    X(Aggregate, 23, TYPE_VEC3_CHAR     , Vec3Char     , char                          , 3 , ::zu::common::Vector<char, 3>) \
    X(Aggregate, 24, TYPE_VEC4_CHAR     , Vec4Char     , char                          , 4 , ::zu::common::Vector<char, 4>) \
    X(Aggregate, 25, TYPE_VEC2_INT32    , Vec2Int32    , std::int32_t                  , 2 , ::zu::common::Vector<std::int32_t, 2>) \
    X(Aggregate, 26, TYPE_VEC3_INT32    , Vec3Int32    , std::int32_t                  , 3 , ::zu::common::Vector<std::int32_t, 3>) \
    X(Aggregate, 27, TYPE_VEC4_INT32    , Vec4Int32    , std::int32_t                  , 4 , ::zu::common::Vector<std::int32_t, 4>) \
    X(Aggregate, 28, TYPE_VEC2_UINT32   , Vec2UInt32   , std::uint32_t                 , 2 , ::zu::common::Vector<std::uint32_t, 2>) \
    X(Aggregate, 29, TYPE_VEC3_UINT32   , Vec3UInt32   , std::uint32_t                 , 3 , ::zu::common::Vector<std::uint32_t, 3>) \
    X(Aggregate, 30, TYPE_VEC4_UINT32   , Vec4UInt32   , std::uint32_t                 , 4 , ::zu::common::Vector<std::uint32_t, 4>) \
    X(Aggregate, 31, TYPE_VEC2_INT64    , Vec2Int64    , std::int64_t                  , 2 , ::zu::common::Vector<std::int64_t, 2>) \
    X(Aggregate, 32, TYPE_VEC3_INT64    , Vec3Int64    , std::int64_t                  , 3 , ::zu::common::Vector<std::int64_t, 3>) \
    X(Aggregate, 33, TYPE_VEC4_INT64    , Vec4Int64    , std::int64_t                  , 4 , ::zu::common::Vector<std::int64_t, 4>) \
    X(Aggregate, 34, TYPE_VEC2_UINT64   , Vec2UInt64   , std::uint64_t                 , 2 , ::zu::common::Vector<std::uint64_t, 2>) \
    X(Aggregate, 35, TYPE_VEC3_UINT64   , Vec3UInt64   , std::uint64_t                 , 3 , ::zu::common::Vector<std::uint64_t, 3>) \
    X(Aggregate, 36, TYPE_VEC4_UINT64   , Vec4UInt64   , std::uint64_t                 , 4 , ::zu::common::Vector<std::uint64_t, 4>) \
    X(Aggregate, 37, TYPE_POINT2_FLOAT  , Point2Float  , float                         , 2 , ::zu::common::Point<float, 2>) \
    X(Aggregate, 38, TYPE_POINT3_FLOAT  , Point3Float  , float                         , 3 , ::zu::common::Point<float, 3>) \
    X(Aggregate, 39, TYPE_POINT4_FLOAT  , Point4Float  , float                         , 4 , ::zu::common::Point<float, 4>) \
    X(Aggregate, 40, TYPE_POINT2_DOUBLE , Point2Double , double                        , 2 , ::zu::common::Point<double, 2>) \
    X(Aggregate, 41, TYPE_POINT3_DOUBLE , Point3Double , double                        , 3 , ::zu::common::Point<double, 3>) \
    X(Aggregate, 42, TYPE_POINT4_DOUBLE , Point4Double , double                        , 4 , ::zu::common::Point<double, 4>) \
    X(Aggregate, 43, TYPE_POINT2_INT32  , Point2Int32  , std::int32_t                  , 2 , ::zu::common::Point<std::int32_t, 2>) \
    X(Aggregate, 44, TYPE_POINT2_UINT32 , Point2UInt32 , std::uint32_t                 , 2 , ::zu::common::Point<std::uint32_t, 2>) \
    X(Aggregate, 45, TYPE_POINT2_INT64  , Point2Int64  , std::int64_t                  , 2 , ::zu::common::Point<std::int64_t, 2>) \
    X(Aggregate, 46, TYPE_POINT2_UINT64 , Point2UInt64 , std::uint64_t                 , 2 , ::zu::common::Point<std::uint64_t, 2>) \
    X(Aggregate, 47, TYPE_NORMAL_FLOAT  , NormalFloat  , float                         , 3 , ::zu::common::Normal<float>) \
    X(Aggregate, 48, TYPE_NORMAL_DOUBLE , NormalDouble , double                        , 3 , ::zu::common::Normal<double>) \
    X(Aggregate, 49, TYPE_COLOR3_FLOAT  , Color3Float  , float                         , 3 , ::zu::common::Color<float, 3>) \
    X(Aggregate, 50, TYPE_COLOR3_DOUBLE , Color3Double , double                        , 3 , ::zu::common::Color<double, 3>) \
    X(Aggregate, 51, TYPE_COLOR4_FLOAT  , Color4Float  , float                         , 4 , ::zu::common::Color<float, 4>) \
    X(Aggregate, 52, TYPE_COLOR4_DOUBLE , Color4Double , double                        , 4 , ::zu::common::Color<double, 4>) \
    X(Aggregate, 53, TYPE_MATRIX3_FLOAT , Matrix3Float , float                         , 9 , ::zu::common::Matrix<float, 3, 3>) \
    X(Aggregate, 54, TYPE_MATRIX4_FLOAT , Matrix4Float , float                         , 16, ::zu::common::Matrix<float, 4, 4>) \
    X(Aggregate, 55, TYPE_MATRIX3_DOUBLE, Matrix3Double, double                        , 9 , ::zu::common::Matrix<double, 3, 3>) \
    X(Aggregate, 56, TYPE_MATRIX4_DOUBLE, Matrix4Double, double                        , 16, ::zu::common::Matrix<double, 4, 4>) \
    X(Array    , 57, TYPE_STRING        , String       , char                          , 0 , std::string) \
    X(Array    , 58, TYPE_ARRAY_INT32   , ArrayInt32   , std::int32_t                  , 0 , std::vector<std::int32_t>) \
    X(Array    , 59, TYPE_ARRAY_UINT32  , ArrayUInt32  , std::uint32_t                 , 0 , std::vector<std::uint32_t>) \
    X(Array    , 60, TYPE_ARRAY_INT64   , ArrayInt64   , std::int64_t                  , 0 , std::vector<std::int64_t>) \
    X(Array    , 61, TYPE_ARRAY_UINT64  , ArrayUInt64  , std::uint64_t                 , 0 , std::vector<std::uint64_t>) \
    X(Array    , 62, TYPE_ARRAY_FLOAT   , ArrayFloat   , float                         , 0 , std::vector<float>) \
    X(Array    , 63, TYPE_ARRAY_DOUBLE  , ArrayDouble  , double                        , 0 , std::vector<double>) \
    X(None     , 64, TYPE_ARRAY_STRING  , ArrayString  , std::string                   , 0 , std::vector<std::string>)
