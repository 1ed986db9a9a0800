// ImageBuffer from Python: pixels as numpy arrays that share the buffer's
// memory.

#include <cstring>

#include "Common.h"
#include "Values.h"

namespace zucommon::python {

namespace {

// The wrapper Python sees as ImageBuffer. It adds no state of its own: the functions below reach
// the library through the IImageBuffer that Get() returns.
class Image : public Facet<abi::IImageBuffer> {
public:
    explicit Image(InterfacePtr<abi::IInterface> object)
        : Facet(std::move(object), "an ImageBuffer") {}
};

// Everything that describes the pixels of a buffer that has them.
struct Layout {
    // A Layout is a snapshot filled by LayoutOf. It owns nothing and does not follow a later
    // allocate or deallocate.
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::int32_t channels = 0;
    DataType componentType = zu::common::TYPE_VOID;
    // In bytes, from the start of one row to the start of the next. PixelView hands it to NumPy as
    // the first stride, so rows may be longer than width x channels components.
    std::int64_t rowStride = 0;
    std::int64_t dataSize = 0;
    // Borrowed from the image: usable only while something else keeps the pixels, as the capsule
    // does in PixelView.
    void* data = nullptr;

    // Every type but FLOAT counts as one byte, which fits BYTE, the only other type Allocate's
    // messages admit. A further component type has to be added here, in Dtype and in FromArray
    // together, or the strides and the dtype of a view would disagree.
    std::size_t ComponentSize() const { return componentType == zu::common::TYPE_FLOAT ? 4 : 1; }
    py::dtype Dtype() const {
        return componentType == zu::common::TYPE_FLOAT ? py::dtype::of<float>()
                                                       : py::dtype::of<std::uint8_t>();
    }
};

// Check for what an image answers: an operation that needs pixels says so.
void CheckImage(Status status, const char* call) {
    // Caught before the general Check so that the message tells the caller what to do, where the
    // bare status would only name the failed call.
    if (status == zu::common::STATUS_INVALID_OPERATION)
        RaiseError(status, call, "the image has no pixels (allocate it first)");
    Check(status, call);
}

Layout LayoutOf(abi::IImageBuffer* image) {
    // Each getter is checked on its own, so the first that fails raises under its own name and no
    // partly filled Layout reaches a caller.
    Layout layout;
    CheckImage(image->GetWidth(&layout.width), "IImage::GetWidth");
    CheckImage(image->GetHeight(&layout.height), "IImage::GetHeight");
    CheckImage(image->GetChannelCount(&layout.channels), "IImage::GetChannelCount");
    CheckImage(image->GetComponentType(&layout.componentType), "IImage::GetComponentType");
    CheckImage(image->GetRowStride(&layout.rowStride), "IImage::GetRowStride");
    CheckImage(image->GetDataSize(&layout.dataSize), "IImage::GetDataSize");
    CheckImage(image->GetData(&layout.data), "IImage::GetData");
    return layout;
}

// Allocates the pixels, or raises with what was wrong and what an image
// takes.
void Allocate(abi::IImageBuffer* image, std::int64_t width, std::int64_t height,
              std::int32_t channels, DataType type) {
    const Status status = image->Allocate(width, height, channels, type);
    // The text below is only for the error, so a successful call builds no strings.
    if (status == zu::common::STATUS_OK) return;
    // Gives for example "640x480x3 FLOAT": the + 5 skips the TYPE_ in front of the name. The range
    // test comes first because a type outside the enumeration has no name to look up; it appears
    // as its number, as in "4x4x3 -1".
    const std::string size =
        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(channels) +
        " " +
        (type >= 0 && type < zu::common::kDataTypeCount ? std::string(DataTypeToString(type) + 5)
                                                        : std::to_string(type));
    // The status picks the branch first, and only an invalid argument is traced to its cause. The
    // tests run in order and the first match is reported: 0x0 with 2 channels complains of the
    // size. The type is cut from the text after the last space of size, so "4x4x3 -1" gives "-1".
    // When each argument is acceptable alone, what remains is their product being too large.
    std::string reason;
    if (status == zu::common::STATUS_ERROR)
        reason = "no memory for the pixels of a " + size + " image";
    else if (status != zu::common::STATUS_INVALID_ARGUMENT)
        Check(status, "IImage::Allocate");
    else if (width <= 0 || height <= 0)
        reason = "the size is " + std::to_string(width) + "x" + std::to_string(height) +
                 "; width and height are 1 or more";
    else if (channels != 1 && channels != 3 && channels != 4)
        reason = std::to_string(channels) + " channels; an image has 1, 3 or 4";
    else if (type != zu::common::TYPE_BYTE && type != zu::common::TYPE_FLOAT)
        reason = "the component type is " + size.substr(size.rfind(' ') + 1) +
                 "; an image's components are BYTE or FLOAT";
    else
        reason = "a " + size + " image has more bytes than an address can reach";
    RaiseError(status, "IImage::Allocate", reason);
}

// Converts one constructor argument, which arrives as a plain object because it may also be None;
// NewImage calls this only once it knows that none of them is.
template <class T>
T Dimension(py::handle value, const char* what) {
    // In Python bool is a kind of int, so True would pass as 1 without the first test. The index
    // test lets NumPy integers through and stops floats, even 3.0.
    if (PyBool_Check(value.ptr()) || !PyIndex_Check(value.ptr()))
        throw py::type_error(std::string(what) + " is an int, not " +
                             Py_TYPE(value.ptr())->tp_name);
    return value.cast<T>();
}

// Behind both the Python constructor and FromArray. With no arguments the buffer stays without
// pixels, ready for allocate or to be the target of share_data.
std::shared_ptr<Image> NewImage(const OptionalInt& width, const OptionalInt& height,
                                const OptionalInt& channels, const OptionalDataType& type) {
    InterfacePtr<abi::IImageBuffer> created = Create<abi::IImageBuffer>();
    auto image = std::make_shared<Image>(InterfacePtr<abi::IInterface>(created.Get()));
    // Each negated is_none() adds 0 or 1. Width and height alone give 2, which is neither 4 nor 0
    // and ends in the TypeError.
    const int given = !width.is_none() + !height.is_none() + !channels.is_none() + !type.is_none();
    if (given == 4)
        Allocate(image->Get(), Dimension<std::int64_t>(width, "the width"),
                 Dimension<std::int64_t>(height, "the height"),
                 Dimension<std::int32_t>(channels, "the channel count"), DataTypeArgument(type));
    else if (given != 0)
        throw py::type_error(
            "ImageBuffer takes width, height, channels and type together, or none");
    return image;
}

// A numpy array of the pixels, shape (height, width, channels), that shares
// the memory: a hidden buffer shares the pixel record and the array owns
// it, so the pixels stay while the array does, whatever happens to the
// buffer it came from.
py::array PixelView(const Image& self) {
    // The hidden buffer is a second holder of the pixels, so the view does not depend on what is
    // later done to self.
    InterfacePtr<abi::IImageBuffer> share = Create<abi::IImageBuffer>();
    CheckImage(self.Get()->ShareData(share.Get()), "IImageBuffer::ShareData");
    // Read from share, not from self, so that the address belongs to the pixels the array will
    // own. It also has to come before the capsule, because the move there leaves share empty.
    const Layout layout = LayoutOf(share.Get());
    const auto component = static_cast<py::ssize_t>(layout.ComponentSize());
    // The reference moves to the heap because the capsule can carry only a raw pointer. Its
    // destructor runs when the last array or view based on it goes, and deleting the holder then
    // gives up the hidden buffer.
    py::capsule owner(new InterfacePtr<abi::IImageBuffer>(std::move(share)), [](void* holder) {
        delete static_cast<InterfacePtr<abi::IImageBuffer>*>(holder);
    });
    // Passing owner as the base makes pybind11 wrap the memory; without a base it would copy the
    // pixels. Strides are in bytes, outermost first: a FLOAT image of 4 channels gets {rowStride,
    // 16, 4}, a BYTE image of 3 channels {rowStride, 3, 1}.
    return py::array(
        layout.Dtype(),
        {static_cast<py::ssize_t>(layout.height), static_cast<py::ssize_t>(layout.width),
         static_cast<py::ssize_t>(layout.channels)},
        {static_cast<py::ssize_t>(layout.rowStride), component * layout.channels, component},
        layout.data, owner);
}

// The buffer protocol (memoryview(image), bytes(image), ...): the buffer is
// that of a PixelView array, so it keeps the pixels as the array does.
int GetPixelBuffer(PyObject* self, Py_buffer* view, int flags) {
    // The protocol wants obj null whenever the request fails, so it is cleared before anything can
    // throw.
    view->obj = nullptr;
    try {
        // The local array may go at the return: a successful PyObject_GetBuffer stores its own
        // reference in view->obj. The flags pass unchanged, so NumPy decides whether the layout
        // meets the request; one for plain contiguous bytes is refused when rows are padded.
        const py::array pixels = PixelView(py::handle(self).cast<const Image&>());
        return PyObject_GetBuffer(pixels.ptr(), view, flags);
    } catch (py::error_already_set& error) {
        // The interpreter calls this function from C, so no C++ exception may leave it. Each
        // handler sets a Python error instead, and the -1 below tells the interpreter to look for
        // it.
        error.restore();
    } catch (py::builtin_exception& error) {
        error.set_error();
    } catch (...) {
        PyErr_SetString(PyExc_BufferError, "the image's pixels cannot be shared");
    }
    return -1;
}

// pybind11 runs the callback while it builds the type, before the type is made ready, which is
// when the slots have to be in place.
py::custom_type_setup PixelBuffer() {
    return py::custom_type_setup([](PyHeapTypeObject* heapType) {
        heapType->ht_type.tp_as_buffer = &heapType->as_buffer;
        heapType->as_buffer.bf_getbuffer = &GetPixelBuffer;
        // No release hook is needed: view->obj is the NumPy array, so releasing the view goes to
        // the array's type and not to this one.
        heapType->as_buffer.bf_releasebuffer = nullptr;
    });
}

std::shared_ptr<Image> FromArray(const ArrayLike& value) {
    // Rows, columns and channels have to lie in one packed block for the single memcpy below.
    // Slices and transposed arrays are copied into that form here, while an array that has it
    // already is used as it is.
    py::array array = NumPy().attr("ascontiguousarray")(value);
    if (array.ndim() != 2 && array.ndim() != 3)
        throw py::value_error(
            "an image array has shape (height, width) or (height, width, channels), not " +
            py::str(array.attr("shape")).cast<std::string>());
    DataType type;
    // Compared by identity, as NumPy keeps one descriptor for each builtin type in native byte
    // order. Nothing is converted: float64, which a list of Python floats becomes, ends in the
    // TypeError.
    if (array.dtype().is(py::dtype::of<float>()))
        type = zu::common::TYPE_FLOAT;
    else if (array.dtype().is(py::dtype::of<std::uint8_t>()))
        type = zu::common::TYPE_BYTE;
    else
        throw py::type_error("an image holds float32 or uint8 components, not " +
                             py::str(array.dtype()).cast<std::string>());
    auto image = NewImage(py::none(), py::none(), py::none(), py::none());
    // A (height, width) array becomes an image of one channel.
    const auto channels = static_cast<std::int32_t>(array.ndim() == 3 ? array.shape(2) : 1);
    // NumPy's order is height first and Allocate's is width first, hence shape(1) before shape(0).
    Allocate(image->Get(), array.shape(1), array.shape(0), channels, type);
    const Layout layout = LayoutOf(image->Get());
    const auto bytes = static_cast<std::size_t>(layout.dataSize);
    // The copy takes both blocks as packed alike. A 2 x 3 x 3 uint8 array has 18 bytes; a buffer
    // with padded rows would report more, and memcpy would read past the array and shift the rows.
    if (bytes != static_cast<std::size_t>(array.nbytes()))
        RaiseError(zu::common::STATUS_ERROR, "IImage::GetDataSize");
    {
        // Other Python threads may run during a long copy, since it touches only raw memory that
        // the locals array and image keep alive. The inner block takes the lock back before either
        // of them is returned or destroyed.
        py::gil_scoped_release unlocked;
        std::memcpy(layout.data, array.data(), bytes);
    }
    return image;
}

// Reads one value through a getter of IImage. ZU_OPERATION at the call sites supplies the last two
// arguments at once, the member pointer and the text for the error.
template <class T>
T Property(const Image& self, Status (abi::IImage::*get)(T*) noexcept, const char* call) {
    T value{};
    CheckImage((self.Get()->*get)(&value), call);
    return value;
}

}  // namespace

// Takes over the reference it is given. DefineImages must have run first, because py::cast needs
// the class registered.
py::object WrapImage(InterfacePtr<abi::IInterface> object) {
    return py::cast(std::make_shared<Image>(std::move(object)));
}

// Needs DefineObject to have run, as pybind11 requires the base class Object to be registered
// before a class derived from it.
void DefineImages(py::module_& module) {
    py::class_<Image, Object, std::shared_ptr<Image>>(
        module, "ImageBuffer",
        "Pixels of width x height x channels components of FLOAT or BYTE; numpy.asarray(image) "
        "and memoryview(image) are writable views of them, shape (height, width, channels).",
        PixelBuffer())
        .def(py::init(&NewImage), py::arg("width") = py::none(), py::arg("height") = py::none(),
             py::arg("channels") = py::none(), py::arg("type") = py::none())
        .def_static("from_array", &FromArray, py::arg("array"),
                    "A new buffer holding a copy of a (height, width[, channels]) float32 or "
                    "uint8 array.")
        .def(
            "allocate",
            [](const Image& self, std::int64_t width, std::int64_t height, std::int32_t channels,
               const DataTypeValue& type) {
                // pybind11 converts the sizes here, since all are required; the constructor needs
                // Dimension because its arguments may be None.
                Allocate(self.Get(), width, height, channels, DataTypeArgument(type));
            },
            py::arg("width"), py::arg("height"), py::arg("channels"), py::arg("type"))
        .def("deallocate",
             [](const Image& self) { Check(self.Get()->Deallocate(), "IImage::Deallocate"); })
        .def(
            "share_data",
            [](const Image& self, const Image& target) {
                // The buffer called on is the source and the argument the one changed. PixelView
                // makes the same call with its hidden buffer as target.
                CheckImage(self.Get()->ShareData(target.Get()), "IImageBuffer::ShareData");
            },
            py::arg("target"), "Makes target use this buffer's pixels.")
        .def_property_readonly("is_allocated",
                               [](const Image& self) {
                                   return Property<bool>(self, ZU_OPERATION(IImage, IsAllocated));
                               })
        .def_property_readonly("width",
                               [](const Image& self) {
                                   return Property<std::int64_t>(self,
                                                                 ZU_OPERATION(IImage, GetWidth));
                               })
        .def_property_readonly("height",
                               [](const Image& self) {
                                   return Property<std::int64_t>(self,
                                                                 ZU_OPERATION(IImage, GetHeight));
                               })
        .def_property_readonly("channels",
                               [](const Image& self) {
                                   return Property<std::int32_t>(
                                       self, ZU_OPERATION(IImage, GetChannelCount));
                               })
        .def_property_readonly("component_type",
                               [](const Image& self) -> DataTypeValue {
                                   return DataTypeObject(Property<DataType>(
                                       self, ZU_OPERATION(IImage, GetComponentType)));
                               })
        .def_property_readonly("row_stride",
                               [](const Image& self) {
                                   return Property<std::int64_t>(
                                       self, ZU_OPERATION(IImage, GetRowStride));
                               })
        .def_property_readonly("pixel_stride",
                               [](const Image& self) {
                                   return Property<std::int32_t>(
                                       self, ZU_OPERATION(IImage, GetPixelStride));
                               })
        .def_property_readonly("data_size",
                               [](const Image& self) {
                                   return Property<std::int64_t>(self,
                                                                 ZU_OPERATION(IImage, GetDataSize));
                               })
        .def_property_readonly("share_count",
                               [](const Image& self) {
                                   return Property<std::int32_t>(
                                       self, ZU_OPERATION(IImage, GetShareCount));
                               })
        .def_property_readonly("shape",
                               [](const Image& self) {
                                   // Height comes first, to match the shape of the arrays
                                   // PixelView makes. An image without pixels raises here instead
                                   // of giving zeros.
                                   const Layout layout = LayoutOf(self.Get());
                                   return py::make_tuple(layout.height, layout.width,
                                                         layout.channels);
                               })
        .def(
            "__array__",
            [](const Image& self, const OptionalDTypeLike& dtype,
               const OptionalBool& copy) -> NdArray {
                // With neither argument the result shares the image's memory, so writes to it
                // reach the image. A dtype is looked at first, and astype by default gives an
                // array of its own.
                py::array view = PixelView(self);
                if (!dtype.is_none()) return view.attr("astype")(dtype);
                if (!copy.is_none() && PyObject_IsTrue(copy.ptr()) == 1) return view.attr("copy")();
                return view;
            },
            py::arg("dtype") = py::none(), py::arg("copy") = py::none())
        .def("__repr__", [](const Image& self) -> std::string {
            // The order matters: a released wrapper has no object to ask, and LayoutOf raises for
            // an image without pixels. Both are answered early so that printing an image in either
            // state works. Otherwise the text is like <zucommon.ImageBuffer 640x480x3 BYTE>.
            if (self.Released()) return "<zucommon.ImageBuffer (released)>";
            bool allocated = false;
            Check(self.Get()->IsAllocated(&allocated), "IImage::IsAllocated");
            if (!allocated) return "<zucommon.ImageBuffer without pixels>";
            const Layout layout = LayoutOf(self.Get());
            return "<zucommon.ImageBuffer " + std::to_string(layout.width) + "x" +
                   std::to_string(layout.height) + "x" + std::to_string(layout.channels) + " " +
                   (DataTypeToString(layout.componentType) + 5) + ">";
        });
}

}  // namespace zucommon::python
