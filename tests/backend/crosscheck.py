#!/usr/bin/env python3
"""Independent cross-check of the backend's sealed channel and source box with Debian's
python3-cryptography. Reads one JSON request on stdin, writes one JSON answer on stdout.

Modes: client_seal, client_open, server_open, server_seal (the sealed channel) and
box_seal, box_open (the source box)."""
import base64
import json
import os
import sys
import time
import warnings

warnings.simplefilter("ignore")

from cryptography.hazmat.primitives import hashes  # noqa: E402
from cryptography.hazmat.primitives.asymmetric import ec  # noqa: E402
from cryptography.hazmat.primitives.ciphers.aead import AESGCM  # noqa: E402
from cryptography.hazmat.primitives.kdf.hkdf import HKDF  # noqa: E402
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat  # noqa: E402


def hkdf(ikm, salt, info):
    return HKDF(algorithm=hashes.SHA256(), length=32, salt=salt, info=info).derive(ikm)


def compact(obj):
    return json.dumps(obj, separators=(",", ":"), ensure_ascii=False).encode("utf-8")


def b64u(data):
    return base64.urlsafe_b64encode(data).decode().rstrip("=")


def unb64u(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def channel_keys(shared, req):
    secret = req["secret"].encode()
    return (hkdf(shared, secret, req["request_label"].encode()),
            hkdf(shared, secret, req["response_label"].encode()))


def client_seal(req):
    server = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), base64.b64decode(req["pub"]))
    eph = ec.generate_private_key(ec.SECP256R1())
    q = eph.public_key().public_bytes(Encoding.X962, PublicFormat.UncompressedPoint)
    request_key, response_key = channel_keys(eph.exchange(ec.ECDH(), server), req)
    plain = {"act": req["act"], "app": int(req["app"]), "t": int(time.time() * 1000),
             "n": os.urandom(16).hex(), "params": req["params"]}
    iv = os.urandom(12)
    d = iv + AESGCM(request_key).encrypt(iv, compact(plain), q)
    return {"body": {"e": "3", "p": base64.b64encode(q).decode(), "d": base64.b64encode(d).decode()},
            "response_key": response_key.hex(), "aad": base64.b64encode(q).decode()}


def client_open(req):
    body = json.loads(req["body"].strip())
    if body.get("e") != 3 or isinstance(body.get("e"), bool):
        return {"envelope": None}
    d = base64.b64decode(body["d"])
    plain = AESGCM(bytes.fromhex(req["response_key"])).decrypt(d[:12], d[12:], base64.b64decode(req["aad"]))
    return {"envelope": json.loads(plain.decode("utf-8"))}


def server_open(req):
    server = ec.derive_private_key(int(req["priv"], 16), ec.SECP256R1())
    form = req["form"]
    q = base64.b64decode(form["p"])
    peer = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), q)
    request_key, response_key = channel_keys(server.exchange(ec.ECDH(), peer), req)
    d = base64.b64decode(form["d"])
    plain = AESGCM(request_key).decrypt(d[:12], d[12:], q)
    return {"plaintext": plain.decode("utf-8"), "response_key": response_key.hex(),
            "aad": base64.b64encode(q).decode()}


def server_seal(req):
    iv = os.urandom(12)
    d = iv + AESGCM(bytes.fromhex(req["response_key"])).encrypt(iv, req["envelope"].encode("utf-8"),
                                                                base64.b64decode(req["aad"]))
    return {"body": json.dumps({"e": 3, "d": base64.b64encode(d).decode()})}


def box_key(req):
    return hkdf(req["secret"].encode(), req["salt_label"].encode(), req["info_label"].encode())


def box_aad(label, ts):
    return ("3|%s|%d" % (label, ts)).encode()


def box_seal(req):
    iv = os.urandom(12)
    out = AESGCM(box_key(req)).encrypt(iv, req["plain"].encode("utf-8"), box_aad(req["label"], req["ts"]))
    return {"envelope": {"v": 3, "iv": b64u(iv), "ct": b64u(out[:-16]), "tag": b64u(out[-16:]),
                         "ts": req["ts"]}}


def box_open(req):
    env = req["envelope"]
    iv, ct, tag = unb64u(env["iv"]), unb64u(env["ct"]), unb64u(env["tag"])
    if len(iv) != 12 or len(tag) != 16:
        return {"plain": None}
    plain = AESGCM(box_key(req)).decrypt(iv, ct + tag, box_aad(req["label"], int(env["ts"])))
    return {"plain": plain.decode("utf-8")}


MODES = {"client_seal": client_seal, "client_open": client_open, "server_open": server_open,
         "server_seal": server_seal, "box_seal": box_seal, "box_open": box_open}

if __name__ == "__main__":
    request = json.loads(sys.stdin.read())
    sys.stdout.write(json.dumps(MODES[request["mode"]](request), ensure_ascii=False))
