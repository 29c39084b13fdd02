#!/usr/bin/env python3
"""Loads the service's WSDL with zeep, a SOAP stack written elsewhere, and checks what it makes of it.

Usage: wsdl_zeep_check.py SERVICE.wsdl

Nothing is fetched: the transport refuses every remote load, so an import that zeep would have to download
fails the check instead of reaching the network. No server is called.
"""

import sys

import zeep
from lxml import etree
from zeep.transports import Transport

OPERATION_COUNT = 100

# A few operations with the parameter names their request element must have, in order.
SIGNATURES = {
    "HelloWorld": [],
    "getServerList": [],
    "Group_PiZhunList": ["groupID", "accountID", "groupName"],
    "ChiGu_setYingKuiJG": ["zhiYingJG", "zhiSunJG", "SourceID"],
    "DOmaikong_pingcang": ["stockcode", "stockname", "buyprince", "buycount", "userid", "loginname", "isvip",
                           "sourceID", "jiaoyitype"],
    "Group_modifyGroup": ["info"],
    "JiaoYiLiuShui_query_DataSet": ["userID", "OnlyTOP30"],
}


class OfflineTransport(Transport):
    def _load_remote_data(self, url):
        raise RuntimeError("refusing to load %s: the check runs offline" % url)


def fail(message):
    print("wsdl_zeep_check: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 2:
        fail("usage: wsdl_zeep_check.py SERVICE.wsdl")
    path = sys.argv[1]
    namespace = etree.parse(path).getroot().get("targetNamespace")

    client = zeep.Client(wsdl=path, transport=OfflineTransport())
    port = client.wsdl.services["Service"].ports["ServiceSoap12"]
    operations = port.binding._operations
    if len(operations) != OPERATION_COUNT:
        fail("%d operations in the binding, expected %d" % (len(operations), OPERATION_COUNT))

    for name, expected in SIGNATURES.items():
        operation = operations.get(name)
        if operation is None:
            fail("operation %s is missing" % name)
        if operation.soapaction != namespace + name:
            fail("%s: soapAction %r" % (name, operation.soapaction))
        body = operation.input.body.type
        parameters = [element_name for element_name, _ in body.elements]
        if parameters != expected:
            fail("%s takes %s, expected %s" % (name, parameters, expected))
        if "MyHeader" not in operation.input.signature():
            fail("%s: no MyHeader in the input header: %s" % (name, operation.input.signature()))

    # A data-set result refers to s:schema; zeep must resolve the type without fetching anything.
    client.get_type("{%s}JiaoYiLiuShui_query_DataSetResult" % namespace)

    # A request zeep builds from the description carries the list as the service reads it.
    message = client.create_message(client.service, "Group_PiZhunList", groupID="7",
                                    accountID={"string": ["a", "b"]}, groupName="g")
    items = message.findall(".//{%s}accountID/{%s}string" % (namespace, namespace))
    if [item.text for item in items] != ["a", "b"]:
        fail("Group_PiZhunList request: %s" % etree.tostring(message))

    print("wsdl_zeep_check: %d operations, signatures as expected" % len(operations))


if __name__ == "__main__":
    main()
