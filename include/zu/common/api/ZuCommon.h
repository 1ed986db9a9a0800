#pragma once

/// \file
/// Everything a client of the library needs: interfaces, status codes,
/// Exception, data types and value records, the entry points and the exported
/// functions.

#include "zu/common/api/Component.h"
#include "zu/common/api/CreateCommonObject.h"
#include "zu/common/api/DataType.h"
#include "zu/common/api/Debugger.h"
#include "zu/common/api/EntryPoints.h"
#include "zu/common/api/Environment.h"
#include "zu/common/api/Exception.h"
#include "zu/common/api/ICloneable.h"
#include "zu/common/api/IImage.h"
#include "zu/common/api/IImageBuffer.h"
#include "zu/common/api/IInputArchive.h"
#include "zu/common/api/IInputArchiveDiagnostics.h"
#include "zu/common/api/IInputArchiveFactory.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/IObjectFactoryClasses.h"
#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/IOutputArchiveFactory.h"
#include "zu/common/api/IParameter.h"
#include "zu/common/api/IParameterChangeHandler.h"
#include "zu/common/api/IParameterCollection.h"
#include "zu/common/api/IParameterDeclaration.h"
#include "zu/common/api/IParameterDescription.h"
#include "zu/common/api/IParameterExt.h"
#include "zu/common/api/IParameterValueCheck.h"
#include "zu/common/api/ISerializable.h"
#include "zu/common/api/IValueSource.h"
#include "zu/common/api/IValueSourceConnection.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/MakeParameter.h"
#include "zu/common/api/Status.h"
#include "zu/common/api/TextConversion.h"
#include "zu/common/api/Transient.h"
#include "zu/common/api/Uuid.h"
#include "zu/common/api/ValueRecords.h"
#include "zu/common/api/WideString.h"

/// \namespace zu::common
/// The library's public names: the status codes, Exception and the checks,
/// data types and value records, the owning pointer, the exported functions
/// and the helpers of the client headers.

/// \namespace zu::common::abi
/// The binary interfaces, whose slot order and ids are the contract between
/// the library and its callers.

/// \namespace zu::common::debug
/// The debugger query.
